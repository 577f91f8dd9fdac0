#pragma once
// One script machine of a boss: loads one script as text, runs it one step a
// frame (a step ends with the global `suspend`), reads numbers out of its
// tables by path and offers it the boss's natives.
//
// The script contract:
// - the machine has base (without dofile, loadfile, binary chunks and __gc
//   metatables, whose finalizers would run without the limit), string,
//   math (without random and randomseed: draw through the boss's natives),
//   table and coroutine; no io, no os;
// - `suspend()` ends a step; it may be called from Lua code only (not from a
//   table.sort comparator or a string.gsub function);
// - a step that runs past the instruction limit is an error;
// - an error ends the script for good: the boss keeps its last state;
// - a path "A.b.0" or "A.b[0]" reads A.b[1]: digit parts count from 0;
// - a native whose mask is not empty takes exactly one argument a letter
//   after the first: f a float (3.0, not 3), i an integer, b a boolean, s a
//   string, . anything; anything else is an error and the native is not called;
// - pairs() over string keys has no fixed order: keep replays on ipairs.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include <lua.hpp>

namespace strivalon {

class ScriptVM {
public:
    enum class Status { NotLoaded, Loaded, Suspended, Idle };
    typedef std::function<void(const std::string&)> Sink;
    static constexpr int64_t kInstructionLimit = 10000000;
    static constexpr size_t kPathBuffer = 260;
    static constexpr size_t kPrintBuffer = 1024;

    ScriptVM();
    ~ScriptVM();
    ScriptVM(const ScriptVM&) = delete;
    ScriptVM& operator=(const ScriptVM&) = delete;

    // The script from a file or from memory, as text only; false (the
    // script not loaded) on a missing file or a syntax error.
    bool loadFile(const std::string& path);
    bool loadText(const std::string& text, const std::string& name);
    // The first step of a loaded script.
    void run();
    // The next step of a suspended script; any other script is left alone.
    void resume();

    // All parts of the path found.
    bool exists(const char* path);
    // The number at the path (an integer as float), or of the last value
    // found on it; 0 for anything else.
    float getFloat(const char* path);

    // A global function `name` that checks its arguments against mask and
    // calls (owner->*method)(L); the method returns 0 (nil) or 1 (the value
    // on top of the stack).
    template <class T>
    void bindNative(const char* name, const char* mask, T* owner, int (T::*method)(lua_State*)) {
        typedef int (T::*Method)(lua_State*);
        lua_pushlightuserdata(L_, owner);
        void* m = lua_newuserdatauv(L_, sizeof(Method), 0);
        std::memcpy(m, &method, sizeof(Method));
        lua_pushstring(L_, mask);
        lua_pushstring(L_, name);
        lua_pushcclosure(L_, &ScriptVM::thunk<T>, 4);
        lua_setglobal(L_, name);
    }

    Status status() const { return status_; }
    // Print and error output of the script; off (nothing kept) by default.
    void setDebugSink(Sink sink) { sink_ = std::move(sink); }
    void setInstructionLimit(int64_t n) { limit_ = n; }
    lua_State* state() const { return L_; }

    // Arguments as the natives read them: a number (an integer as float, 0
    // for other types), a number truncated to an integer, a bool (only a
    // real boolean counts).
    static float numberArg(lua_State* L, int i);
    static int64_t integerArg(lua_State* L, int i);
    static bool boolArg(lua_State* L, int i);
    // Every stack slot as text to the debug sink.
    static void dumpStack(lua_State* L);

private:
    template <class T>
    static int thunk(lua_State* L) {
        typedef int (T::*Method)(lua_State*);
        checkMask(L);
        // Nothing of the script runs for its owner once the machine closes.
        if (self(L)->closing_) return 0;
        T* owner = static_cast<T*>(lua_touserdata(L, lua_upvalueindex(1)));
        Method m;
        std::memcpy(&m, lua_touserdata(L, lua_upvalueindex(2)), sizeof(Method));
        return (owner->*m)(L) > 0 ? 1 : 0;
    }
    static void checkMask(lua_State* L);
    static ScriptVM* self(lua_State* L);
    static int print(lua_State* L);
    static int load(lua_State* L);
    static int setMetatable(lua_State* L);
    static void warn(void* ud, const char* msg, int more);
    static void limitHook(lua_State* L, lua_Debug* ar);
    static int newCoroutine(lua_State* L);
    // Loads the script's chunk into a thread of its own with `load`.
    bool loadChunk(const std::function<int(lua_State*)>& load);
    void step(int args);
    void say(const char* text, size_t n);
    bool pushPath(const char* path);
    void armLimit(lua_State* L);

    lua_State* L_ = nullptr;
    lua_State* co_ = nullptr;   // the script's thread, kept in the registry
    Status status_ = Status::NotLoaded;
    bool closing_ = false;
    Sink sink_;
    int64_t limit_ = kInstructionLimit;
    // The running step's budget, spent a hook interval at a time.
    static constexpr int kHookEvery = 1000;
    int64_t left_ = 0;
    int every_ = kHookEvery;
};

} // namespace strivalon
