// The script machine without a game: a fake owner records its natives' calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/script/scriptvm.h"

using strivalon::ScriptVM;

namespace {

// Each native returns the number of results it left on the Lua stack, which is why record and
// count give 0 and answer gives 1.
struct Owner {
    std::vector<std::string> calls;
    int counted = 0;
    // The arguments are joined by std::to_string, which prints six decimals, so rec(1.5, -2.25) is
    // kept as "rec 1.500000 -2.250000".
    int record(lua_State* L) {
        std::string s = "rec";
        for (int i = 1; i <= lua_gettop(L); ++i) s += " " + std::to_string(ScriptVM::numberArg(L, i));
        calls.push_back(s);
        return 0;
    }
    int count(lua_State*) {
        ++counted;
        return 0;
    }
    int answer(lua_State* L) {
        lua_pushinteger(L, 42);
        return 1;
    }
};

// The constructor already takes the first step: once a test holds a Machine, its script has run up
// to its first suspend(), its end or an error. The natives and the sink go in before that, because
// the script may use them at once.
struct Machine {
    explicit Machine(const std::string& text) {
        // The sink holds this, so a Machine must stay where it was built and not be copied or
        // moved.
        vm.setDebugSink([this](const std::string& s) { out += s + "\n"; });
        // The mask is checked before record is entered. "tff" lets exactly two floats through; the
        // empty mask below accepts any number and type of arguments.
        vm.bindNative("rec", "tff", &owner, &Owner::record);
        vm.bindNative("any", "", &owner, &Owner::record);
        vm.bindNative("count", "", &owner, &Owner::count);
        vm.bindNative("answer", "", &owner, &Owner::answer);
        loaded = vm.loadText(text, "test");
        vm.run();
    }
    ScriptVM vm;
    Owner owner;
    std::string out;
    bool loaded = false;
};

const char* const kConfig =
    "Config = { auto_destroy_time = 150, name = 'x', max_life = {1000, 1100, 1200}, plain = 1500,\n"
    "           deep = { a = { b = 2.5 } } }\n"
    "suspend()\n";

} // namespace

// exists and getFloat may disagree on one path. When a lookup stops early, exists is false but
// getFloat still reads the last value found: "Config.plain.0" stops at the number 1500 and gives
// 1500, while "Config.max_life.3" stops at the array, which is no number, and gives 0.
TEST(ScriptVM, PathReads) {
    Machine m(kConfig);
    ASSERT_TRUE(m.loaded);
    const struct {
        const char* path;
        bool exists;
        float value;
    } cases[] = {
        {"Config.auto_destroy_time", true, 150.0f},
        {"Config.name", true, 0.0f},                 // a string
        {"Config.max_life.0", true, 1000.0f},        // digits count from 0
        {"Config.max_life.2", true, 1200.0f},
        {"Config.max_life.3", false, 0.0f},          // the array is what was found last
        {"Config.max_life[1]", true, 1100.0f},
        {"Config[max_life][1]", true, 1100.0f},
        {"Config.plain.0", false, 1500.0f},          // a number has no elements
        {"Config.plain", true, 1500.0f},
        {"Config.deep[a].b", true, 2.5f},
        {"Config.deep..a.b", true, 0.0f},            // an empty part ends the path at deep
        {"Config.missing", false, 0.0f},
        {"Nothing.at.all", false, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.vm.exists(c.path), c.exists) << c.path;
        EXPECT_EQ(m.vm.getFloat(c.path), c.value) << c.path;
    }
    // Two reads for each of the 13 paths must leave the Lua stack level, those that fail half way
    // included.
    EXPECT_EQ(lua_gettop(m.vm.state()), 0);
}

TEST(ScriptVM, PathLengthIsBounded) {
    // 258 characters fit the buffer; one more fails the lookup.
    std::string key(258 - 7, 'k');
    // "Config." takes 7 of the 258 characters, which leaves 251 for the key, so the first path is
    // exactly as long as allowed.
    Machine m("Config = { " + key + " = 7 } suspend()");
    EXPECT_EQ(m.vm.getFloat(("Config." + key).c_str()), 7.0f);
    const std::string longer = "Config." + key + "k";
    EXPECT_FALSE(m.vm.exists(longer.c_str()));
    EXPECT_EQ(m.vm.getFloat(std::string(100000, '.').c_str()), 0.0f);
}

TEST(ScriptVM, MaskChecks) {
    const struct {
        const char* call;
        bool called;
    } cases[] = {
        {"rec(1.5, 2.0)", true},
        {"rec(1.5)", false},              // too few
        {"rec(1.5, 2.0, 3.0)", false},    // too many
        {"rec(100, 2.0)", false},         // an integer literal where a float is asked
        {"rec('1.5', 2.0)", false},
        {"any()", true},
        {"any(1, 'x', {}, nil, true)", true},
    };
    for (const auto& c : cases) {
        // The first count() tells whether the script got past the call, the second whether a
        // resume carries it on.
        Machine m(std::string(c.call) + " count() suspend() count()");
        // record stores its line only after numberArg has gone over every argument, so the string,
        // table, nil and boolean of the last case must not raise an error there.
        EXPECT_EQ(m.owner.calls.size(), c.called ? 1u : 0u) << c.call;
        // A mismatch is a runtime error: the step ends there and the machine is idle.
        EXPECT_EQ(m.owner.counted, c.called ? 1 : 0) << c.call;
        EXPECT_EQ(m.vm.status(), c.called ? ScriptVM::Status::Suspended : ScriptVM::Status::Idle) << c.call;
        // Resuming an idle machine must do nothing: the count stays 0, so the script is neither
        // continued nor started again.
        m.vm.resume();
        EXPECT_EQ(m.owner.counted, c.called ? 2 : 0) << c.call;
        if (!c.called) {
            EXPECT_NE(m.out.find("rec"), std::string::npos) << m.out;
        }
    }
    Machine m("rec(1.5, -2.25) suspend()");
    ASSERT_EQ(m.owner.calls.size(), 1u);
    EXPECT_EQ(m.owner.calls[0], "rec 1.500000 -2.250000");
}

// The constructor's step makes the first count and five resumes make five more, hence 6. The
// global x, set once ahead of the loop, can still be read between steps.
TEST(ScriptVM, OneStepAResume) {
    Machine m("x = answer() while true do count() suspend() end");
    EXPECT_EQ(m.owner.counted, 1);
    for (int i = 0; i < 5; ++i) m.vm.resume();
    EXPECT_EQ(m.owner.counted, 6);
    EXPECT_EQ(m.vm.getFloat("x"), 42.0f);
    EXPECT_EQ(m.vm.status(), ScriptVM::Status::Suspended);

    // Without suspend the script runs once, in the first step.
    Machine once("count()");
    EXPECT_EQ(once.vm.status(), ScriptVM::Status::Idle);
    once.vm.resume();
    once.vm.resume();
    EXPECT_EQ(once.owner.counted, 1);

    // A runtime error ends the script; its report goes to the sink.
    Machine broken("count() suspend() count() error('boom') ");
    // The constructor counted once; this resume counts again and then meets the error, so the
    // later resume must leave the count at 2.
    broken.vm.resume();
    EXPECT_EQ(broken.vm.status(), ScriptVM::Status::Idle);
    broken.vm.resume();
    EXPECT_EQ(broken.owner.counted, 2);
    EXPECT_NE(broken.out.find("boom"), std::string::npos);
}

TEST(ScriptVM, MissingFileAndSyntaxErrorLeaveNoScript) {
    ScriptVM missing;
    EXPECT_FALSE(missing.loadFile("/nonexistent/boss.nut"));
    missing.run();
    missing.resume();
    EXPECT_EQ(missing.status(), ScriptVM::Status::NotLoaded);
    EXPECT_FALSE(missing.exists("Config"));
    EXPECT_EQ(missing.getFloat("Config.max_life.0"), 0.0f);

    // mkstemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/scriptvm_testXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "Config = { max_life = 5 }\nfunction (\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    ScriptVM broken;
    std::string out;
    broken.setDebugSink([&](const std::string& s) { out += s; });
    Owner owner;
    broken.bindNative("count", "", &owner, &Owner::count);
    EXPECT_FALSE(broken.loadFile(path));
    broken.run();
    std::remove(path);
    EXPECT_EQ(broken.status(), ScriptVM::Status::NotLoaded);
    EXPECT_FALSE(broken.exists("Config.max_life"));
    EXPECT_NE(out.find(":2:"), std::string::npos) << out;   // the line of the fault
}

TEST(ScriptVM, TheInstructionLimitEndsARunawayStep) {
    Machine m("count() suspend() while true do end");
    // The first step has already run in the constructor, so the new limit applies from the next
    // resume. The empty loop calls nothing that could hand control back by itself.
    m.vm.setInstructionLimit(100000);
    m.vm.resume();
    EXPECT_EQ(m.vm.status(), ScriptVM::Status::Idle);
    EXPECT_NE(m.out.find("instruction limit"), std::string::npos);

    // Each step has its own budget.
    Machine steps("for i = 1, 50 do for j = 1, 1000 do end suspend() end count()");
    steps.vm.setInstructionLimit(20000);
    for (int i = 0; i < 50; ++i) steps.vm.resume();
    EXPECT_EQ(steps.owner.counted, 1);

    // Coroutines share the step's budget: neither long bodies nor many short
    // ones get past it.
    for (const char* body : {"for i = 1, 100 do coroutine.wrap(function() for j = 1, 5000 do end end)() end",
                             "for i = 1, 100 do local c = coroutine.create(function() for j = 1, 5000 do end end) "
                             "coroutine.resume(c) end",
                             "for i = 1, 1000 do coroutine.wrap(function() for j = 1, 100 do end end)() end"}) {
        // No single coroutine comes near the limit; only their sum does, as 100 times 5000 or 1000
        // times 100 turns plus the calls. coroutine.resume returns an error instead of raising it,
        // yet the step must still end before the last count().
        Machine co(std::string("count() suspend() ") + body + " count()");
        co.vm.setInstructionLimit(100000);
        co.vm.resume();
        EXPECT_EQ(co.owner.counted, 1) << body;
        EXPECT_NE(co.out.find("instruction limit"), std::string::npos) << body;
    }
}

// Finalizers would run without the instruction limit (and while the
// machine closes, with the owner going): a metatable with __gc is refused.
TEST(ScriptVM, AFinalizerIsRefused) {
    // The owner and the text outlive the inner block, so that a finalizer run while the machine
    // closes would show in the count checked after it.
    Owner owner;
    std::string out;
    {
        ScriptVM vm;
        vm.setDebugSink([&](const std::string& s) { out += s; });
        vm.bindNative("count", "", &owner, &Owner::count);
        ASSERT_TRUE(vm.loadText("plain = setmetatable({}, { __index = { x = 1 } }).x\n"
                                "keep = setmetatable({}, { __gc = function() count() while true do end end })\n"
                                "suspend()",
                                "test"));
        vm.run();
        // The refusal is a runtime error on the second line: plain was set before it, while keep
        // and suspend() were never reached. The __index metatable on the first line shows that
        // ordinary ones still work.
        EXPECT_EQ(vm.status(), ScriptVM::Status::Idle);
        EXPECT_EQ(vm.getFloat("plain"), 1.0f);
        EXPECT_FALSE(vm.exists("keep"));
    }
    EXPECT_EQ(owner.counted, 0);
    EXPECT_NE(out.find("__gc"), std::string::npos) << out;
}

TEST(ScriptVM, TheSandboxHasNoFilesNoShellNoBinaryChunks) {
    Machine m(
        "a = io == nil and os == nil and dofile == nil and loadfile == nil and require == nil\n"
        "b = math.random == nil and math.randomseed == nil and string.format('%d', 3) == '3'\n"
        "c = load(string.dump(function() end)) == nil and load('return 1')() == 1\n"
        "print('hello', 1, nil)\n"
        "suspend()");
    // Suspended means that every line before suspend() ran without an error, so a false result
    // below comes from the sandbox and not from a script that stopped early.
    EXPECT_EQ(m.vm.status(), ScriptVM::Status::Suspended) << m.out;
    for (const char* v : {"a", "b", "c"}) {
        // The results are booleans, so they are read from the Lua state directly; each value
        // pushed is popped again.
        lua_getglobal(m.vm.state(), v);
        EXPECT_TRUE(lua_toboolean(m.vm.state(), -1)) << v;
        lua_pop(m.vm.state(), 1);
    }
    EXPECT_NE(m.out.find("hello\t1\tnil"), std::string::npos) << m.out;
}
