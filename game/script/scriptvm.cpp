/*
 * Runs a boss script as a coroutine of a cut-down Lua state, one resume a step, with an
 * instruction budget for each step. The constructor prepares the globals, loadChunk compiles the
 * script into a thread of its own, and step arms the budget, resumes that thread and moves status_
 * on. Static callbacks find their machine through the Lua state's extra space. Path reads run on
 * the main state instead and leave its stack as they found it.
 */
#include "game/script/scriptvm.h"

#include <algorithm>
#include <cmath>

namespace strivalon {

namespace {

// Called through lua_pcall with the table and the key, so that an error raised by an __index
// metamethod is caught there and cannot escape into the host.
int indexStep(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

} // namespace

ScriptVM::ScriptVM() {
    L_ = luaL_newstate();
    // Without a state, status_ stays NotLoaded, loading returns false, and run, resume and the
    // path reads do nothing.
    if (!L_) return;
    *static_cast<ScriptVM**>(lua_getextraspace(L_)) = this;
    lua_setwarnf(L_, &ScriptVM::warn, this);
    static const luaL_Reg libs[] = {{LUA_GNAME, luaopen_base},     {LUA_STRLIBNAME, luaopen_string},
                                    {LUA_MATHLIBNAME, luaopen_math}, {LUA_TABLIBNAME, luaopen_table},
                                    {LUA_COLIBNAME, luaopen_coroutine}};
    for (const luaL_Reg& l : libs) {
        luaL_requiref(L_, l.name, l.func, 1);
        lua_pop(L_, 1);
    }
    lua_pushnil(L_);
    lua_setglobal(L_, "dofile");
    lua_pushnil(L_);
    lua_setglobal(L_, "loadfile");
    // The library's own load becomes upvalue 1 of the replacement, which calls it with the mode
    // fixed.
    lua_getglobal(L_, "load");
    lua_pushcclosure(L_, &ScriptVM::load, 1);
    lua_setglobal(L_, "load");
    lua_getglobal(L_, "setmetatable");
    lua_pushcclosure(L_, &ScriptVM::setMetatable, 1);
    lua_setglobal(L_, "setmetatable");
    lua_pushcfunction(L_, &ScriptVM::print);
    lua_setglobal(L_, "print");
    lua_getglobal(L_, LUA_MATHLIBNAME);
    lua_pushnil(L_);
    lua_setfield(L_, -2, "random");
    lua_pushnil(L_);
    lua_setfield(L_, -2, "randomseed");
    lua_pop(L_, 1);
    lua_getglobal(L_, LUA_COLIBNAME);
    // suspend is coroutine.yield itself. The coroutine table stays on the stack for the loop
    // below, which wraps create and wrap so that each new thread is charged to the budget.
    lua_getfield(L_, -1, "yield");
    lua_setglobal(L_, "suspend");
    for (const char* make : {"create", "wrap"}) {
        lua_getfield(L_, -1, make);
        lua_pushcclosure(L_, &ScriptVM::newCoroutine, 1);
        lua_setfield(L_, -2, make);
    }
    lua_pop(L_, 1);
}

ScriptVM::~ScriptVM() {
    if (!L_) return;
    // Must be set before lua_close: thunk tests it and returns without calling the owner.
    closing_ = true;
    lua_close(L_);
}

// Lua copies the main thread's extra space into every new thread, so this also works when L is a
// coroutine.
ScriptVM* ScriptVM::self(lua_State* L) { return *static_cast<ScriptVM**>(lua_getextraspace(L)); }

// Cuts the text to 1023 bytes; without a sink it is dropped.
void ScriptVM::say(const char* text, size_t n) {
    if (sink_) sink_(std::string(text, std::min(n, kPrintBuffer - 1)));
}

int ScriptVM::print(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        // Converts as Lua's tostring does, __tostring included, and pushes the text, which
        // luaL_addvalue then pops into the buffer.
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    self(L)->say(s, len);
    return 0;
}

// load() of text chunks only.
int ScriptVM::load(lua_State* L) {
    lua_settop(L, 4);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushliteral(L, "t");
    lua_pushvalue(L, 4);
    lua_call(L, 4, LUA_MULTRET);
    // The four arguments still lie below the results, so the rest is what load returned: one
    // function, or nil and a message.
    return lua_gettop(L) - 4;
}

// No finalizers: they run with the instruction limit off.
int ScriptVM::setMetatable(lua_State* L) {
    // Checking at this moment is enough: Lua marks an object for finalization only if __gc is in
    // the metatable when it is set. The raw read keeps an __index of the metatable from answering.
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL) luaL_error(L, "setmetatable: __gc is not allowed");
        lua_pop(L, 1);
    }
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

void ScriptVM::warn(void* ud, const char* msg, int) {
    // "@on" and "@off" are control messages, not output.
    if (msg[0] != '@') static_cast<ScriptVM*>(ud)->say(msg, std::strlen(msg));
}

// One budget for the step, whatever thread runs: a coroutine inherits the
// hook but counts afresh, so each hook call takes its share off the budget.
void ScriptVM::limitHook(lua_State* L, lua_Debug*) {
    ScriptVM* vm = self(L);
    // With a limit of 2500 and an interval of 1000 the third call raises the error. The budget is
    // not refilled, so a script that catches the error with pcall gets it again an interval later.
    vm->left_ -= vm->every_;
    if (vm->left_ <= 0) luaL_error(L, "instruction limit reached");
}

void ScriptVM::armLimit(lua_State* L) {
    // At least 1, because a hook count of 0 would switch the hook off. A limit below 1000 becomes
    // the interval itself: 300 gives one hook call, after 300 instructions.
    left_ = std::max<int64_t>(limit_, 1);
    every_ = static_cast<int>(std::min<int64_t>(left_, kHookEvery));
    lua_sethook(L, limitHook, LUA_MASKCOUNT, every_);
}

// A new coroutine may run up to one hook interval uncounted: it pays that
// when it is made.
int ScriptVM::newCoroutine(lua_State* L) {
    ScriptVM* vm = self(L);
    vm->left_ -= vm->every_;
    if (vm->left_ <= 0) luaL_error(L, "instruction limit reached");
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

// One script for each machine: a successful load leaves NotLoaded for good, while after a failed
// one another load may be tried.
bool ScriptVM::loadChunk(const std::function<int(lua_State*)>& load) {
    if (!L_ || status_ != Status::NotLoaded) return false;
    co_ = lua_newthread(L_);
    // The registry reference keeps the collector from freeing the thread while co_ points to it.
    luaL_ref(L_, LUA_REGISTRYINDEX);
    if (load(co_) != LUA_OK) {
        size_t n = 0;
        const char* msg = lua_tolstring(co_, -1, &n);
        if (msg) say(msg, n);
        lua_settop(co_, 0);
        return false;
    }
    status_ = Status::Loaded;
    return true;
}

bool ScriptVM::loadFile(const std::string& path) {
    return loadChunk([&](lua_State* co) { return luaL_loadfilex(co, path.c_str(), "t"); });
}

bool ScriptVM::loadText(const std::string& text, const std::string& name) {
    return loadChunk([&](lua_State* co) {
        // The leading "=" makes Lua show the name as it stands in its messages.
        return luaL_loadbufferx(co, text.data(), text.size(), ("=" + name).c_str(), "t");
    });
}

void ScriptVM::step(int args) {
    armLimit(co_);
    int results = 0;
    const int r = lua_resume(co_, L_, args, &results);
    if (r == LUA_YIELD || r == LUA_OK) {
        // Values passed to suspend or returned by the script are discarded, which leaves the stack
        // clean for the next resume.
        lua_pop(co_, results);
        status_ = r == LUA_YIELD ? Status::Suspended : Status::Idle;
        return;
    }
    status_ = Status::Idle;
    const char* msg = lua_type(co_, -1) == LUA_TSTRING ? lua_tostring(co_, -1) : "error object is not a string";
    // A failed resume leaves the thread's stack unwound, so the trace can still be read;
    // lua_resetthread has to come after it.
    luaL_traceback(L_, co_, msg, 0);
    size_t n = 0;
    const char* report = lua_tolstring(L_, -1, &n);
    say(report, n);
    lua_pop(L_, 1);
    lua_resetthread(co_);
}

void ScriptVM::run() {
    if (status_ == Status::Loaded) step(0);
}

void ScriptVM::resume() {
    if (status_ == Status::Suspended) step(0);
}

// Leaves the last value reached on top of the stack, above the tables passed on the way; the
// caller restores the height. An empty path counts as found.
bool ScriptVM::pushPath(const char* path) {
    lua_pushglobaltable(L_);
    // '.' and '[' separate, ']' is dropped; the first empty part ends the path.
    char buf[kPathBuffer];
    size_t n = 0;
    for (const char* p = path; *p; ++p) {
        if (*p == ']') continue;
        // Keeps room for two zero bytes: the second reads as an empty part and stops the walk
        // below.
        if (n + 2 >= kPathBuffer) return false;
        buf[n++] = (*p == '.' || *p == '[') ? '\0' : *p;
    }
    buf[n] = buf[n + 1] = '\0';
    armLimit(L_);
    bool found = true;
    for (const char* part = buf; *part; part += std::strlen(part) + 1) {
        if (!lua_istable(L_, -1)) {
            found = false;
            break;
        }
        const size_t len = std::strlen(part);
        // "b.0" reads b[1]. Nine digits fit a 32-bit integer; a longer run of digits is looked up
        // as a string key.
        const bool digits = len <= 9 && std::all_of(part, part + len, [](char c) { return c >= '0' && c <= '9'; });
        lua_pushcfunction(L_, indexStep);
        lua_pushvalue(L_, -2);
        if (digits) lua_pushinteger(L_, std::strtol(part, nullptr, 10) + 1);
        else lua_pushlstring(L_, part, len);
        // An error and a nil both mean not found; popping either puts the last value found back on
        // top.
        if (lua_pcall(L_, 2, 1, 0) != LUA_OK || lua_isnil(L_, -1)) {
            lua_pop(L_, 1);
            found = false;
            break;
        }
    }
    lua_sethook(L_, nullptr, 0, 0);
    return found;
}

bool ScriptVM::exists(const char* path) {
    if (!L_) return false;
    const int top = lua_gettop(L_);
    const bool found = pushPath(path);
    lua_settop(L_, top);
    return found;
}

float ScriptVM::getFloat(const char* path) {
    if (!L_) return 0.0f;
    const int top = lua_gettop(L_);
    // The result is ignored on purpose: if "A.x" is missing, table A is on top and numberArg makes
    // it 0.
    pushPath(path);
    const float v = numberArg(L_, -1);
    lua_settop(L_, top);
    return v;
}

float ScriptVM::numberArg(lua_State* L, int i) {
    // The type is tested first, since Lua would otherwise convert a numeric string such as "3".
    if (lua_type(L, i) != LUA_TNUMBER) return 0.0f;
    if (lua_isinteger(L, i)) return static_cast<float>(lua_tointeger(L, i));
    return static_cast<float>(lua_tonumber(L, i));
}

int64_t ScriptVM::integerArg(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TNUMBER) return 0;
    if (lua_isinteger(L, i)) return lua_tointeger(L, i);
    const double d = lua_tonumber(L, i);
    if (std::isnan(d)) return 0;
    // Inside the int64 range, so that the cast is defined for huge values and infinities too.
    // Fractions go toward zero: -2.7 gives -2.
    const double limit = 4.0e18;
    return static_cast<int64_t>(std::max(-limit, std::min(limit, std::trunc(d))));
}

// lua_toboolean alone would take 0 or a string as true.
bool ScriptVM::boolArg(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN && lua_toboolean(L, i); }

void ScriptVM::dumpStack(lua_State* L) {
    ScriptVM* vm = self(L);
    const int top = lua_gettop(L);
    for (int i = 1; i <= top; ++i) {
        size_t n = 0;
        const char* s = luaL_tolstring(L, i, &n);
        vm->say(s, n);
        lua_pop(L, 1);
    }
}

// Reads the mask and the name from upvalues 3 and 4, as bindNative stores them. A mismatch raises
// a Lua error, so thunk never reaches the native.
void ScriptVM::checkMask(lua_State* L) {
    size_t len = 0;
    const char* mask = lua_tolstring(L, lua_upvalueindex(3), &len);
    if (!mask || len == 0) return;
    const int n = lua_gettop(L);
    // The first letter stands for no argument, so mask[i] lines up with argument i: a mask of
    // three letters takes two arguments.
    if (n != static_cast<int>(len) - 1)
        luaL_error(L, "%s: wrong number of parameters", lua_tostring(L, lua_upvalueindex(4)));
    for (int i = 1; i <= n; ++i) {
        const int t = lua_type(L, i);
        bool ok = false;
        switch (mask[i]) {
        case 'f': ok = t == LUA_TNUMBER && !lua_isinteger(L, i); break;
        case 'i': ok = lua_isinteger(L, i) != 0; break;
        case 'n': ok = t == LUA_TNUMBER; break;
        case 'b': ok = t == LUA_TBOOLEAN; break;
        case 's': ok = t == LUA_TSTRING; break;
        case 't': ok = t == LUA_TTABLE; break;
        case '.': ok = true; break;
        // An unknown letter rejects whatever argument stands in its place.
        default: break;
        }
        if (!ok)
            luaL_error(L, "%s: parameter %d has an invalid type '%s' ; expected: '%c'",
                       lua_tostring(L, lua_upvalueindex(4)), i, luaL_typename(L, i), mask[i]);
    }
}

} // namespace strivalon
