#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LuaCall.h"
#include "ScriptFixture.h"
#include "System/Event/MessageIds.h"

namespace {

using Results = std::vector<std::string>;

// The game's own scripts, as shipped, in the working directory.
class GameScripts : public ScriptFixture {
protected:
    void WriteScripts() override {
        std::filesystem::copy(SourceDirectory() / "Game" / "Scripts", "Scripts",
                              std::filesystem::copy_options::recursive);
    }
};

TEST_F(GameScripts, TheStartUpScriptDefinesWhatTheProgramCallsAndLoadsTheDefaultLevel) {
    MessageRecorder recorder({MSG_LOAD_MAP});
    ASSERT_TRUE(Scripts().RunScript("Scripts\\GameInitialize.lua"));
    for (const char* name : {"EnableKeys", "DisableKeys", "DeleteMenu", "CreateMainMenu"}) {
        EXPECT_EQ("'function'", CallLua(Scripts(), std::string("type(") + name + ")").results.at(0)) << name;
    }
    const auto& messages = recorder.Collect();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("quelmarvik", dynamic_cast<const StringMessage&>(*messages[0]).text);
    // The text the credits run at their end.
    EXPECT_TRUE(Scripts().RunString("EnableKeys() DeleteMenu() CloseLevel() CreateMainMenu()"));
    EXPECT_EQ(4u, app->GetActiveSystems());
}

TEST_F(GameScripts, TheMenuScriptAnswersTheFirstEscapeOnly) {
    ASSERT_TRUE(Scripts().RunScript("Scripts\\GameInitialize.lua"));
    const auto escape = [this] {
        app->PressEscape();
        Scripts().SetGlobalString("MessageType", "Escape");
        EXPECT_TRUE(Scripts().RunScript("Scripts/MenuUpdate.lua"));
    };
    escape();
    EXPECT_EQ(0, app->GetEscapeCount());
    escape();
    EXPECT_EQ(1, app->GetEscapeCount());
    EXPECT_TRUE(app->IsRunning());
    app->PressEscape();
    EXPECT_FALSE(app->IsRunning());
}

TEST_F(GameScripts, WhileKeysAreDisabledEscapeIsNotAnswered) {
    ASSERT_TRUE(Scripts().RunScript("Scripts\\GameInitialize.lua"));
    ASSERT_TRUE(Scripts().RunString("DisableKeys()"));
    app->PressEscape();
    Scripts().SetGlobalString("MessageType", "Escape");
    Scripts().RunScript("Scripts/MenuUpdate.lua");
    EXPECT_EQ(1, app->GetEscapeCount());
}

TEST_F(GameScripts, TheStateScriptsRunTheActionsOfTheirStateAndEdge) {
    ASSERT_TRUE(Scripts().RunScript("Scripts\\GameInitialize.lua"));
    ASSERT_TRUE(
        Scripts().RunString("StateInitialActions.Guard = function(id) Entered = id end "
                            "StateActions.Guard = function(id) Repeated = id end "
                            "EdgeChecks.SeesPlayer = function(id) return id == 3 end"));
    Scripts().SetGlobalString("StateName", "Guard");
    Scripts().SetGlobalNumber("ObjectID", 3);
    EXPECT_TRUE(Scripts().RunScript("Scripts\\StateInitialActions.lua"));
    EXPECT_TRUE(Scripts().RunScript("Scripts\\StateActions.lua"));
    EXPECT_EQ("3", LuaGlobal(Scripts(), "Entered"));
    EXPECT_EQ("3", LuaGlobal(Scripts(), "Repeated"));

    const std::vector<std::pair<std::string, double>> edges = {{"SeesPlayer", 1.0}, {"Unknown", 0.0}};
    for (const auto& [edge, expected] : edges) {
        Scripts().SetGlobalString("EdgeName", edge);
        EXPECT_TRUE(Scripts().RunScript("Scripts\\EdgeCheck.lua"));
        double answer = -1.0;
        EXPECT_TRUE(Scripts().PopNumber(answer)) << edge;
        EXPECT_EQ(expected, answer) << edge;
    }
    // A state without actions does nothing.
    Scripts().SetGlobalString("StateName", "Idle");
    EXPECT_TRUE(Scripts().RunScript("Scripts\\StateActions.lua"));
}

}  // namespace
