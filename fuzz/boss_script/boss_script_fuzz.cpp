// Boss scripts: the input is the script text, run for a few hundred steps
// with natives of every mask kind and the Config reads the bosses make.
#include "game/script/scriptvm.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Runs the input as a script against natives bound to one Owner, whose methods read or push Lua
// values. The script is started, resumed once, queried for Config values, then resumed until it is
// no longer suspended or 300 more resumes have passed. Two things abort the run: a debug message
// long enough to fill the print buffer, and values left on the Lua stack at the end.
struct Owner {
    int calls = 0;
    int plain(lua_State* L) {
        ++calls;
        (void)ScriptVM_number(L);
        return 0;
    }
    int value(lua_State* L) {
        lua_pushnumber(L, 0.5);
        return 1;
    }
    int dump(lua_State* L) {
        strivalon::ScriptVM::dumpStack(L);
        return 0;
    }
    static float ScriptVM_number(lua_State* L) {
        float s = 0.0f;
        for (int i = 1; i <= lua_gettop(L); ++i)
            s += strivalon::ScriptVM::numberArg(L, i) + static_cast<float>(strivalon::ScriptVM::integerArg(L, i)) +
                 (strivalon::ScriptVM::boolArg(L, i) ? 1.0f : 0.0f);
        return s;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using strivalon::ScriptVM;
    // Owner and out must outlive the VM in the inner block, which is given a pointer to the one
    // and a sink that refers to the other.
    Owner owner;
    std::string out;
    {
        ScriptVM vm;
        vm.setInstructionLimit(20000);
        vm.setDebugSink([&](const std::string& s) {
            if (s.size() >= ScriptVM::kPrintBuffer) std::abort();
            out = s;
        });
        vm.bindNative("native_func", "tsi", &owner, &Owner::dump);
        vm.bindNative("frand", "t", &owner, &Owner::value);
        vm.bindNative("MediumBlock", "tff", &owner, &Owner::plain);
        vm.bindNative("Type04", "tiff..i", &owner, &Owner::plain);
        vm.bindNative("SetInvincible", "tb", &owner, &Owner::plain);
        vm.bindNative("BitOpen", "", &owner, &Owner::plain);
        vm.loadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
        vm.run();
        vm.resume();
        for (int level = 0; level < 5; ++level) {
            const std::string path = "Config.max_life." + std::to_string(level);
            vm.getFloat(path.c_str());
        }
        vm.exists("Config.auto_destroy_time");
        vm.getFloat("Config.auto_destroy_time");
        for (int i = 0; i < 300 && vm.status() == ScriptVM::Status::Suspended; ++i) vm.resume();
        // The Config reads and resumes above must leave the Lua stack balanced; one leftover value
        // aborts.
        if (lua_gettop(vm.state()) != 0) std::abort();
    }
    return 0;
}
