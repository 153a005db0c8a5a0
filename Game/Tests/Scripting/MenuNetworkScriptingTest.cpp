/*
 * Checks the Lua functions through which menu scripts reach key bindings, settings, level loading,
 * quitting and LAN servers. Each test runs Lua text with CallLua, compares the results as text,
 * and then looks at the C++ side: the key map, the app's settings and running state, or the
 * messages a recorder collected. Some bindings change state at once, while LoadMap, JoinLANServer
 * and StartLANServer only post a message for other code to act on. The LAN functions read the
 * Network Manager's list through a view that RefreshLANServerList sets on the menu controller, so
 * a script has to refresh before it sees any server.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "LuaCall.h"
#include "Network/Client.h"
#include "ScriptFixture.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"

namespace {

using Results = std::vector<std::string>;

// The ids the recorders in the binding tests are given. A binding that posts some other id needs
// it added here, or the checks that nothing was posted would not notice it.
const std::vector<int> POSTED_IDS = {MSG_LOAD_MAP, MSG_CLOSE_GAME, MSG_JOIN_LAN_SERVER, MSG_HOST_LAN};

// Takes a snapshot of the whole key map in one array, so that two states can be compared with ==.
// Keys come first and mouse buttons follow, with button 0 at index KEY_COUNT.
std::array<uint32_t, KeyMap::KEY_COUNT + KeyMap::MOUSE_BUTTON_COUNT> Bindings() {
    std::array<uint32_t, KeyMap::KEY_COUNT + KeyMap::MOUSE_BUTTON_COUNT> bindings{};
    const KeyMap* keyMap = Singleton<KeyMap>::Get();
    for (int key = 0; key < KeyMap::KEY_COUNT; ++key) {
        bindings[key] = keyMap->GetKeyAction(key);
    }
    for (int button = 0; button < KeyMap::MOUSE_BUTTON_COUNT; ++button) {
        bindings[KeyMap::KEY_COUNT + button] = keyMap->GetMouseAction(button);
    }
    return bindings;
}

// Players, maximum and ping are the same for every server made here. A float holds 12.5 exactly,
// so Lua prints it as "12.5"; 12.3f would come out as 12.300000190735.
std::unique_ptr<ServerInfo> MakeServer(const std::string& name, const std::string& map, uint32_t address,
                                       uint16_t port) {
    auto info = std::make_unique<ServerInfo>();
    info->name = name;
    info->map = map;
    info->address.address = address;
    info->address.port = port;
    info->players = 2;
    info->maximum = 8;
    info->ping = 12.5f;
    return info;
}

// Writes no menu script, since these tests call the bindings directly.
class MenuNetworkScripting : public ScriptFixture {};

TEST_F(MenuNetworkScripting, RegistersEveryGameAndLanBinding) {
    const char* const names[] = {
        "LoadMap",
        "KillGame",
        "CloseLevel",
        "ListenToKeys",
        "SetTextureDetail",
        "GetTextureDetail",
        "SetParallaxMapping",
        "GetParallaxMapping",
        "SetNormalMapping",
        "GetNormalMapping",
        "SetSpecularMapping",
        "GetSpecularMapping",
        "SetKeyMap",
        "GetKeyMap",
        "GetMouseButtonMap",
        "AcknowledgeEscapeRequest",
        "RefreshLANServerList",
        "GetNumberOfLANServers",
        "GetLANServerInfo",
        "JoinLANServer",
        "StartLANServer",
    };
    // The type of an unregistered name is 'nil' and raises no error, so a missing binding fails
    // under its own name and the loop goes on.
    for (const char* name : names) {
        EXPECT_EQ(Results{"'function'"}, CallLua(Scripts(), std::string("type(") + name + ")").results) << name;
    }
}

// Calls that must change nothing: each returns what the table says, raises no Lua error,
// posts nothing and leaves the key map, the settings and the running state alone.
TEST_F(MenuNetworkScripting, RejectedAndReadingCallsChangeNothing) {
    // An empty results list means that the call returned nothing at all, which is not the same as
    // returning nil.
    struct Case {
        const char* call;
        Results results;
    };
    // Keys are positive codes, mouse buttons are -(button + 1), and -1001 means that nothing holds
    // the action. Action 9 is on key 33 and on button 1, so GetKeyMap answers 33 and
    // GetMouseButtonMap answers -2. Fractions are cut off and numeric strings converted, so 9.9
    // and '9' both mean 9. The getters take actions 1 to 15. SetKeyMap also takes action 0, but
    // refuses key 0 and anything outside -3 to 255. NaN, infinity and 1e300 have to be refused
    // before the conversion to int, which C++ leaves undefined for them.
    const std::vector<Case> cases = {
        {"GetKeyMap(9)", {"33"}},
        {"GetKeyMap('9')", {"33"}},
        {"GetKeyMap(9.9)", {"33"}},
        {"GetKeyMap(7)", {"-1"}},
        {"GetKeyMap(8)", {"-1001"}},
        {"GetKeyMap(0)", {}},
        {"GetKeyMap(-3)", {}},
        {"GetKeyMap(16)", {}},
        {"GetKeyMap()", {}},
        {"GetKeyMap('nine')", {}},
        {"GetKeyMap({})", {}},
        {"GetKeyMap(0/0)", {}},
        // The button of an action that a key holds as well, of one only a button holds, and of
        // one only a key holds.
        {"GetMouseButtonMap(9)", {"-2"}},
        {"GetMouseButtonMap(7)", {"-1"}},
        {"GetMouseButtonMap(1)", {"-1001"}},
        {"GetMouseButtonMap(8)", {"-1001"}},
        {"GetMouseButtonMap('7')", {"-1"}},
        {"GetMouseButtonMap(0)", {}},
        {"GetMouseButtonMap(16)", {}},
        {"GetMouseButtonMap()", {}},
        {"GetMouseButtonMap('seven')", {}},
        {"GetMouseButtonMap(0/0)", {}},
        {"SetKeyMap(7, 0)", {}},
        {"SetKeyMap(16, 30)", {}},
        {"SetKeyMap(-1, 30)", {}},
        {"SetKeyMap(3, -4)", {}},
        {"SetKeyMap(3, 256)", {}},
        {"SetKeyMap(3)", {}},
        {"SetKeyMap()", {}},
        {"SetKeyMap(nil, 30)", {}},
        {"SetKeyMap(3, 'W')", {}},
        {"SetKeyMap(1e300, 30)", {}},
        {"SetKeyMap(3, 1/0)", {}},
        {"SetKeyMap(0/0, 30)", {}},
        {"GetTextureDetail()", {"512"}},
        {"SetTextureDetail(300)", {}},
        {"SetTextureDetail(1024)", {}},
        {"SetTextureDetail()", {}},
        {"SetTextureDetail('big')", {}},
        {"GetParallaxMapping()", {"1"}},
        {"GetNormalMapping()", {"1"}},
        {"GetSpecularMapping()", {"1"}},
        {"SetParallaxMapping()", {}},
        {"SetNormalMapping('on')", {}},
        {"SetSpecularMapping(0/0)", {}},
        {"ListenToKeys()", {}},
        {"ListenToKeys(true)", {}},
        {"LoadMap()", {}},
        {"LoadMap({})", {}},
        {"LoadMap(nil, 'x')", {}},
        {"StartLANServer()", {}},
        {"StartLANServer(false)", {}},
        {"GetNumberOfLANServers()", {"0"}},
        {"GetLANServerInfo(0)", {}},
        {"GetLANServerInfo()", {}},
        {"JoinLANServer(0)", {}},
        {"JoinLANServer()", {}},
    };
    // The recorder and the snapshot are made once, before the loop, so each case is measured
    // against the untouched start. After a case that changes something, later ones may fail too,
    // and the first call named in the output is the cause.
    MessageRecorder recorder(POSTED_IDS);
    const auto bindings = Bindings();
    for (const Case& c : cases) {
        const LuaCallResult result = CallLua(Scripts(), c.call);
        // An error and a call without results could both leave the list empty, so ok is checked
        // separately.
        EXPECT_TRUE(result.ok) << c.call << ": " << (result.results.empty() ? "" : result.results[0]);
        EXPECT_EQ(c.results, result.results) << c.call;
        EXPECT_EQ(bindings, Bindings()) << c.call;
        EXPECT_TRUE(recorder.Collect().empty()) << c.call;
        EXPECT_EQ(512, app->GetSetting(Application::TEXTURE_DETAIL)) << c.call;
        EXPECT_EQ(1, app->GetSetting(Application::NORMAL_MAPPING)) << c.call;
        EXPECT_EQ(0xFFFFu, app->GetActiveSystems()) << c.call;
        EXPECT_TRUE(app->IsRunning()) << c.call;
        EXPECT_FALSE(Singleton<MenuController>::Get()->IsListening()) << c.call;
    }
}

// The answer is what the target key or button held before, not where the action was. Each call
// works on the map the previous one left: the right button answers 0 for action 1 only because the
// first call had already taken action 9 off it.
TEST_F(MenuNetworkScripting, SetKeyMapMovesAnActionAndAnswersThePreviousOne) {
    // Action 9 to G: F (the lowest key holding it) and mouse button 1 let it go.
    EXPECT_EQ(Results{"0"}, CallLua(Scripts(), "SetKeyMap(9, 34)").results);
    EXPECT_EQ(9u, Singleton<KeyMap>::Get()->GetKeyAction(34));
    EXPECT_EQ(0u, Singleton<KeyMap>::Get()->GetKeyAction(33));
    EXPECT_EQ(0u, Singleton<KeyMap>::Get()->GetMouseAction(1));
    EXPECT_EQ(Results{"34"}, CallLua(Scripts(), "GetKeyMap(9)").results);
    // Action 7 (cast) to the left button, which held it.
    EXPECT_EQ(Results{"7"}, CallLua(Scripts(), "SetKeyMap(7, -1)").results);
    // Action 1 to the right button: W lets it go; the answer is what the right button held.
    EXPECT_EQ(Results{"0"}, CallLua(Scripts(), "SetKeyMap(1.8, -2.2)").results);
    // Both arguments are cut toward zero: 1.8 is action 1, and -2.2 is -2, which is button 1.
    // Rounding down would give -3, the middle button.
    EXPECT_EQ(1u, Singleton<KeyMap>::Get()->GetMouseAction(1));
    EXPECT_EQ(0u, Singleton<KeyMap>::Get()->GetKeyAction(17));
    EXPECT_EQ(Results{"-2"}, CallLua(Scripts(), "GetKeyMap(1)").results);
    // Action 0 clears the key it is bound to.
    EXPECT_EQ(Results{"2"}, CallLua(Scripts(), "SetKeyMap(0, 31)").results);
    // Key 31 was the only holder of action 2, so the action now has neither key nor button.
    EXPECT_EQ(Results{"-1001"}, CallLua(Scripts(), "GetKeyMap(2)").results);
    EXPECT_EQ(Results{"0"}, CallLua(Scripts(), "SetKeyMap(5, -3)").results);
    // Action 5 leaves left Control for the middle button.
    EXPECT_EQ(Results{"-3"}, CallLua(Scripts(), "GetKeyMap(5)").results);
}

// The fixture sets these settings to 1, so the 0 that 0.7 is cut to is a visible change. The
// string '3' is converted and stored as 3, which shows that the value is not reduced to 0 or 1.
TEST_F(MenuNetworkScripting, SettingSettersWriteTheAppSettings) {
    struct Case {
        const char* setter;
        const char* getter;
        App::Setting setting;
    };
    const Case cases[] = {
        {"SetParallaxMapping", "GetParallaxMapping", Application::PARALLAX_MAPPING},
        {"SetNormalMapping", "GetNormalMapping", Application::NORMAL_MAPPING},
        {"SetSpecularMapping", "GetSpecularMapping", Application::SPECULAR_MAPPING},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Results{}, CallLua(Scripts(), std::string(c.setter) + "(0.7)").results);
        EXPECT_EQ(0, app->GetSetting(c.setting)) << c.setter;
        EXPECT_EQ(Results{"0"}, CallLua(Scripts(), std::string(c.getter) + "()").results);
        CallLua(Scripts(), std::string(c.setter) + "('3')");
        EXPECT_EQ(3, app->GetSetting(c.setting)) << c.setter;
    }
    CallLua(Scripts(), "SetTextureDetail(256.9)");
    EXPECT_EQ(256, app->GetSetting(Application::TEXTURE_DETAIL));
    // The getter and the app's setting are both read, because a size has to reach both. The list
    // ends with 32, the value that the refused sizes below must leave in place.
    for (const int size : {512, 128, 64, 32}) {
        CallLua(Scripts(), "SetTextureDetail(" + std::to_string(size) + ")");
        EXPECT_EQ(Results{std::to_string(size)}, CallLua(Scripts(), "GetTextureDetail()").results);
        EXPECT_EQ(size, app->GetSetting(Application::TEXTURE_DETAIL));
    }
    // Any other size changes nothing, neither the texture manager nor the setting.
    for (const char* size : {"300", "1024", "0", "-512", "16", "33"}) {
        // 16 and 1024 lie just outside the accepted sizes of 32 to 512, while 33 and 300 fall
        // between two of them.
        CallLua(Scripts(), std::string("SetTextureDetail(") + size + ")");
        EXPECT_EQ(Results{"32"}, CallLua(Scripts(), "GetTextureDetail()").results) << size;
        EXPECT_EQ(32, app->GetSetting(Application::TEXTURE_DETAIL)) << size;
    }
}

// A number is accepted as a level name because Lua converts it to text, so 5 arrives as "5". The
// two calls give two messages in the order they were made.
TEST_F(MenuNetworkScripting, LoadMapPostsTheLevelNameForALaterFrame) {
    MessageRecorder recorder(POSTED_IDS);
    CallLua(Scripts(), "LoadMap('level1')");
    CallLua(Scripts(), "LoadMap(5)");
    const auto& messages = recorder.Collect();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(MSG_LOAD_MAP, messages[0]->GetId());
    // A dynamic_cast to a reference throws when the message has another class, so the test fails
    // instead of reading the wrong object.
    EXPECT_EQ("level1", dynamic_cast<const StringMessage&>(*messages[0]).text);
    EXPECT_EQ("5", dynamic_cast<const StringMessage&>(*messages[1]).text);
}

// Both effects are there as soon as the call returns, with no message to dispatch first.
TEST_F(MenuNetworkScripting, KillGameStopsEverySystemAndTheLoop) {
    CallLua(Scripts(), "KillGame()");
    EXPECT_EQ(0u, app->GetActiveSystems());
    EXPECT_FALSE(app->IsRunning());
}

// The menu is shown in all four cases, but the close message is posted only when there is a game
// to close. Hosting and being connected together still give one message, not two.
TEST_F(MenuNetworkScripting, CloseLevelShowsTheMenuAndClosesAHostedGameOrLeavesAJoinedOne) {
    const struct {
        bool hosting;
        bool connected;
        bool closes;
    } cases[] = {
        {false, false, false},
        {true, false, true},
        {false, true, true},
        {true, true, true},
    };
    // The client, and the log it opens, go with the test whatever happens in it.
    struct MadeClient {
        // A failed ASSERT returns from the test body at once, so the clean-up sits in a
        // destructor. The fixture's TearDown does not destroy these two, and the client goes
        // before the log it opened.
        ~MadeClient() {
            Singleton<Client>::Destroy();
            Singleton<DebugOutput>::Destroy();
        }
    } madeClient;
    Client* client = Singleton<Client>::Get();
    for (const auto& c : cases) {
        // A new recorder for each case counts only that case's messages.
        MessageRecorder recorder(POSTED_IDS);
        Singleton<NetworkManager>::Get()->SetHosting(c.hosting);
        client->SetConnected(c.connected);
        // Starting from 0x10 shows that CloseLevel replaces the active systems: adding to them
        // would give 0x14, not 4.
        app->SetActiveSystems(0x10);
        CallLua(Scripts(), "CloseLevel()");
        EXPECT_EQ(4u, app->GetActiveSystems());
        const auto& messages = recorder.Collect();
        ASSERT_EQ(c.closes ? 1u : 0u, messages.size()) << c.hosting << c.connected;
        if (c.closes) {
            EXPECT_EQ(MSG_CLOSE_GAME, messages[0]->GetId());
            EXPECT_EQ(0, dynamic_cast<const ValueMessage&>(*messages[0]).value);
        }
    }
}

TEST_F(MenuNetworkScripting, ListenToKeysAndTheEscapeAcknowledgement) {
    CallLua(Scripts(), "ListenToKeys(1)");
    EXPECT_TRUE(Singleton<MenuController>::Get()->IsListening());
    // 0.4 is cut to 0, which turns listening off.
    CallLua(Scripts(), "ListenToKeys(0.4)");
    EXPECT_FALSE(Singleton<MenuController>::Get()->IsListening());
    app->PressEscape();
    // The acknowledgement between the two presses is the point here: with it, the second press
    // leaves the app running.
    CallLua(Scripts(), "AcknowledgeEscapeRequest()");
    app->PressEscape();
    EXPECT_TRUE(app->IsRunning());
}

// Before the refresh the list already has a server, yet scripts see none. Indices count from 0,
// unlike Lua's own tables, and one outside the list returns nothing.
TEST_F(MenuNetworkScripting, TheLanBindingsReadTheLiveListOnceViewed) {
    NetworkManager* network = Singleton<NetworkManager>::Get();
    network->AddLanServer(MakeServer("Alpha", "vask2.qmp", 0x0100007F, 7000));
    EXPECT_EQ(Results{"0"}, CallLua(Scripts(), "GetNumberOfLANServers()").results);
    EXPECT_EQ(Results{}, CallLua(Scripts(), "GetLANServerInfo(0)").results);
    CallLua(Scripts(), "RefreshLANServerList()");
    EXPECT_EQ(Results{"1"}, CallLua(Scripts(), "GetNumberOfLANServers()").results);
    // The results come in the order name, map, players, maximum, ping. The address is not handed
    // to the script.
    EXPECT_EQ((Results{"'Alpha'", "'vask2.qmp'", "2", "8", "12.5"}), CallLua(Scripts(), "GetLANServerInfo(0)").results);
    // Entries added after the refresh are seen at once.
    network->AddLanServer(MakeServer("Beta", "quelmarvik.qmp", 0x0200007F, 7000));
    EXPECT_EQ(Results{"2"}, CallLua(Scripts(), "GetNumberOfLANServers()").results);
    EXPECT_EQ(Results{}, CallLua(Scripts(), "GetLANServerInfo(2)").results);
    EXPECT_EQ(Results{}, CallLua(Scripts(), "GetLANServerInfo(-1)").results);
    // The index 1.5 is cut to 1, the second server.
    EXPECT_EQ("'Beta'", CallLua(Scripts(), "GetLANServerInfo(1.5)").results.at(0));
}

// The servers stay in the Network Manager throughout, and only the view is lost with the
// controller. A new controller starts without one, so the count is 0 until the script refreshes
// again.
TEST_F(MenuNetworkScripting, TheViewGoesWithItsMenuController) {
    Singleton<NetworkManager>::Get()->AddLanServer(MakeServer("Alpha", "a", 1, 1));
    CallLua(Scripts(), "RefreshLANServerList()");
    ASSERT_EQ(Results{"1"}, CallLua(Scripts(), "GetNumberOfLANServers()").results);
    Singleton<MenuController>::Destroy();
    EXPECT_EQ(Results{"0"}, CallLua(Scripts(), "GetNumberOfLANServers()").results);
    CallLua(Scripts(), "RefreshLANServerList()");  // no controller: no view to set
    Singleton<MenuController>::Create();
    EXPECT_EQ(Results{"0"}, CallLua(Scripts(), "GetNumberOfLANServers()").results);
    CallLua(Scripts(), "RefreshLANServerList()");
    EXPECT_EQ(Results{"1"}, CallLua(Scripts(), "GetNumberOfLANServers()").results);
}

TEST_F(MenuNetworkScripting, NamesFromTheNetworkReachScriptsOnlyAsStrings) {
    // Pasted into Lua source, this name would end the string around it and call KillGame. Returned
    // as a value, it is just bytes, and the app must still be running at the end.
    const std::string hostile = "\"]] KillGame() --[[\n'); KillGame(); ('";
    Singleton<NetworkManager>::Get()->AddLanServer(MakeServer(hostile, "x\"y", 0x0100007F, 7000));
    CallLua(Scripts(), "RefreshLANServerList()");
    // GetLANServerInfo returns five values, and Lua drops the three that have no variable.
    // Assigning to globals lets the test compare exact bytes instead of the quoted text form.
    ASSERT_TRUE(Scripts().RunString("Name, Map = GetLANServerInfo(0)"));
    EXPECT_EQ(hostile, LuaGlobalBytes(Scripts(), "Name"));
    EXPECT_EQ("x\"y", LuaGlobalBytes(Scripts(), "Map"));
    EXPECT_TRUE(app->IsRunning());
}

// With two servers the valid indices are 0 and 1, so -1 and 2 test both edges and post nothing.
// The message carries the index alone, not the server's data.
TEST_F(MenuNetworkScripting, JoinLanServerPostsOnlyAnIndexInTheList) {
    Singleton<NetworkManager>::Get()->AddLanServer(MakeServer("Alpha", "a", 1, 1));
    Singleton<NetworkManager>::Get()->AddLanServer(MakeServer("Beta", "b", 2, 1));
    MessageRecorder recorder(POSTED_IDS);
    CallLua(Scripts(), "RefreshLANServerList()");
    CallLua(Scripts(), "JoinLANServer(-1)");
    CallLua(Scripts(), "JoinLANServer(2)");
    CallLua(Scripts(), "JoinLANServer(1)");
    const auto& messages = recorder.Collect();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(MSG_JOIN_LAN_SERVER, messages[0]->GetId());
    EXPECT_EQ(1, dynamic_cast<const ValueMessage&>(*messages[0]).value);
}

// The binding puts the command word and a space in front, and the script's text follows unchanged
// as one string.
TEST_F(MenuNetworkScripting, StartLanServerPostsTheCommandWordAndTheText) {
    MessageRecorder recorder(POSTED_IDS);
    CallLua(Scripts(), "StartLANServer('My_Game vask2.qmp 8')");
    const auto& messages = recorder.Collect();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(MSG_HOST_LAN, messages[0]->GetId());
    EXPECT_EQ("lan_start My_Game vask2.qmp 8", dynamic_cast<const StringMessage&>(*messages[0]).text);
}

// The menu controller still has its view when the manager is destroyed, so the bindings must cope
// with finding no manager. The last check shows that they did not bring a new one into being while
// looking.
TEST_F(MenuNetworkScripting, AViewOutlivingTheNetworkManagerReadsNothing) {
    Singleton<NetworkManager>::Get()->AddLanServer(MakeServer("Alpha", "a", 1, 1));
    CallLua(Scripts(), "RefreshLANServerList()");
    Singleton<NetworkManager>::Destroy();
    EXPECT_EQ(Results{"0"}, CallLua(Scripts(), "GetNumberOfLANServers()").results);
    EXPECT_EQ(Results{}, CallLua(Scripts(), "GetLANServerInfo(0)").results);
    EXPECT_FALSE(Singleton<NetworkManager>::Find() != nullptr);
}

// A machine is recognised by its address alone. First and Again differ in port, but share one
// entry, which keeps its place at index 0 and takes the newer name and port.
TEST_F(MenuNetworkScripting, ALanAnnouncementOfAKnownMachineReplacesItsEntrySilently) {
    NetworkManager* network = Singleton<NetworkManager>::Get();
    MessageRecorder recorder({MSG_SERVER_LIST_CHANGED});
    network->AddLanServer(MakeServer("First", "a", 0x0100007F, 7000));
    network->AddLanServer(MakeServer("Again", "b", 0x0100007F, 7001));
    network->AddLanServer(MakeServer("Other", "c", 0x0200007F, 7000));
    ASSERT_EQ(2u, network->GetLanServers().size());
    EXPECT_EQ("Again", network->GetLanServers()[0]->name);
    EXPECT_EQ(7001, network->GetLanServers()[0]->address.port);
    // Three servers are added but only two messages posted, because replacing a known entry
    // announces nothing.
    EXPECT_EQ(2u, recorder.Collect().size());
    network->ClearServerLists();
    EXPECT_TRUE(network->GetLanServers().empty());
}

}  // namespace
