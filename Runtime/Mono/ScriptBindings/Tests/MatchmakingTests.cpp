#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/iOS/DeviceInfo.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

using namespace BindingsTest;

namespace
{
std::string MatchText(const char* method)
{
    return ToString(CallOk("MatchCalls", method, {}));
}

LoopbackHttpServer::Response JsonAnswer(const std::string& body)
{
    LoopbackHttpServer::Response response;
    response.body = body;
    response.headers["Content-Type"] = "application/json; charset=utf-8";
    return response;
}

// The source ID the client must send for this device: a 31-based hash of its identifier and "0".
std::string ExpectedSourceID()
{
    const char* identifier = GetDeviceUniqueIdentifier();
    const std::string text = std::string(identifier != nullptr ? identifier : "") + "0";
    uint32_t hash = 0;
    for (unsigned char unit : text)
        hash = hash * 31u + unit;
    return std::to_string(uint64_t(int64_t(int32_t(hash))));
}

size_t CountLogged(const std::vector<BindingsLogEntry>& entries, const char* text)
{
    size_t count = 0;
    for (const BindingsLogEntry& entry : entries)
        count += entry.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A NetworkMatch component on a game object, driven frame by frame as the player loop does; the
// log is recorded.
class Matchmaking : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = ProduceTestObject<TimeManager>(kTimeManagerClassID);
        m_Time->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_Time->SetCaptureFramerate(10);
        SetGameManagerAt(kGameManagerSlotTimeManager, m_Time);
        m_Calls = ProduceTestObject<DelayedCallManager>(kDelayedCallManagerClassID);
        SetGameManagerAt(kGameManagerSlotDelayedCallManager, m_Calls);
        m_Script = ProduceTestObject<MonoScript>(MonoScript::kClassID);
        m_Script->Init("", "NetworkMatch", "ZolvaEngine.Networking.Match", "ZolvaEngine.dll", false);
        m_Script->AwakeAfterLoad(kDefaultAwakeFromLoad);
        CallOk("MatchCalls", "Reset", {});
    }

    void TearDown() override
    {
        for (InstanceID id : m_GameObjects)
            DestroyObjectImmediately(FindLiveObject(id), false);
        SetGameManagerAt(kGameManagerSlotDelayedCallManager, nullptr);
        SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        DestroySingleObject(m_Script);
    }

    ScriptingObject* MakeMatch()
    {
        GameObject* gameObject = CreateGameObject("matchmaking", "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        auto* behaviour = ProduceTestObject<MonoBehaviour>(MonoBehaviour::kClassID);
        behaviour->SetScript(PPtr<MonoScript>(m_Script));
        gameObject->AddComponentInternal(behaviour);
        EXPECT_NE(behaviour->GetInstance(), nullptr);
        return behaviour->GetInstance();
    }

    void Frame()
    {
        m_Time->Update();
        m_Calls->Update(kRunDynamicFrameRate);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Runs frames until the callback ran (at most ten seconds); the record's text.
    std::string Await()
    {
        for (int frame = 0; frame < 1000 && Unbox<uint8_t>(CallOk("MatchCalls", "Called", {})) == 0; ++frame)
            Frame();
        return MatchText("Result");
    }

    // Sends one request of the kind to a fresh server answering with the response; the record's text.
    std::string Exchange(const char* kind, const LoopbackHttpServer::Response& answer, std::string* body = nullptr, std::string* head = nullptr)
    {
        LoopbackHttpServer server({answer}, 1);
        ScriptingObject* match = MakeMatch();
        CallOk("MatchCalls", kind, {match, Str(server.Url("/api/").c_str())});
        const std::string result = Await();
        const std::vector<std::string> bodies = server.RequestBodies();
        if (body != nullptr && !bodies.empty())
            *body = bodies[0];
        if (head != nullptr && !bodies.empty())
            *head = server.Requests()[0];
        return result;
    }

    BindingsLogRecorder m_Log;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    MonoScript* m_Script = nullptr;
    std::vector<InstanceID> m_GameObjects;
};
} // namespace

// The identity fields, then the create fields in order; the full answer fills the record, whose
// text shows no token.
TEST_F(Matchmaking, CreateSendsItsFieldsInOrder)
{
    std::string body, head;
    const std::string result = Exchange("Create",
                                        JsonAnswer(R"({"success":true,"extendedInfo":"","address":"127.0.0.1","port":7777,"networkId":123456789012,)"
                                                   R"("accessTokenString":"c2VjcmV0","nodeId":3,"usingRelay":false})"),
                                        &body, &head);
    EXPECT_EQ(body, "projectId=" + MatchText("ProjectId") + "&sourceId=" + ExpectedSourceID() +
                        "&appId=Invalid&accessTokenString=0&domain=0&name=room+one&size=4&listed=True&password=secret");
    EXPECT_EQ(head.rfind("POST /api/match/create HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nAccept: application/json\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << head;
    EXPECT_EQ(result, "[CreateMatchResponse] success: True, extendedInfo: , address: 127.0.0.1, port: 7777, networkId: 0x1CBE991A14, "
                      "nodeId: 0x3, usingRelay: False");
}

// Without a stored token the destroy request sends the Base64 text of 64 zero bytes; the service's
// refusal reaches the callback as a record.
TEST_F(Matchmaking, DestroySendsTheZeroTokenAndARefusalIsARecord)
{
    std::string body;
    const std::string result = Exchange("Destroy", JsonAnswer(R"({"success":false,"extendedInfo":"no such match"})"), &body);
    EXPECT_EQ(body, "projectId=" + MatchText("ProjectId") + "&sourceId=" + ExpectedSourceID() + "&appId=Invalid&accessTokenString=" +
                        std::string(86, 'A') + "%3d%3d&domain=0&networkId=77");
    EXPECT_EQ(result, "[BasicResponse] success: False, extendedInfo: no such match");
    EXPECT_EQ(CountLogged(m_Log.entries, "no such match"), 2u);
}

// What the list answer's match list turns into: a missing or non-array list is a format error and
// leaves the list null; an element that is not an object, or a value of the wrong kind, gives the
// callback null with an error line.
TEST_F(Matchmaking, ListAnswers)
{
    struct Row
    {
        const char* answer;
        const char* result;
        const char* matches;
        const char* logged;
    };
    const Row rows[] = {
        {R"({"success":true,"extendedInfo":"ok","matches":[{"networkId":5,"name":"room","maxSize":4,"currentSize":1,"isPrivate":false,)"
         R"("averageScore":9,"hostNodeId":2,"directConnectInfos":[{"nodeId":1,"publicAddress":"127.0.0.2:7777","privateAddress":"127.0.0.3:7777"}]}]})",
         "[ListMatchResponse] success: True, extendedInfo: ok, matches: 1", "5|room|0|4|1|False|True|0|1,127.0.0.2:7777,127.0.0.3:7777;",
         "Matchmaking response"},
        {R"({"success":true,"extendedInfo":"ok"})", "[ListMatchResponse] success: True, extendedInfo: ok, matches: 0", "(none)",
         "matches is missing from the answer"},
        {R"({"success":true,"extendedInfo":"ok","matches":{}})", "[ListMatchResponse] success: True, extendedInfo: ok, matches: 0", "(none)",
         "matches is missing from the answer"},
        {R"({"success":true,"extendedInfo":"ok","matches":[1]})", "null", "(none)", "the answer could not be read"},
        {R"({"success":true,"extendedInfo":"ok","matches":[{"networkId":[],"name":"room"}]})", "null", "(none)", "the answer could not be read"},
        {R"([1,2])", "null", "(none)", "unusable answer"},
        {R"(not json)", "null", "(none)", "unusable answer"},
    };
    for (const Row& row : rows)
    {
        CallOk("MatchCalls", "Reset", {});
        m_Log.entries.clear();
        std::string body;
        EXPECT_EQ(Exchange("List", JsonAnswer(row.answer), &body), row.result) << row.answer;
        EXPECT_EQ(MatchText("Matches"), row.matches) << row.answer;
        EXPECT_EQ(CountLogged(m_Log.entries, row.logged), 1u) << row.answer;
        EXPECT_NE(body.find("&includePrivate=False&accessTokenString=0&domain=0&pageSize=10&pageNumber=2&nameFilter=room"), std::string::npos) << body;
    }
}

// A failed request logs two error lines and gives the callback null.
TEST_F(Matchmaking, AFailedRequestGivesNull)
{
    LoopbackHttpServer::Response failure;
    failure.status = 500;
    failure.body = "down";
    EXPECT_EQ(Exchange("List", failure), "null");
    EXPECT_EQ(CountLogged(m_Log.entries, "Matchmaking request failed: 500: Internal Server Error"), 1u);
    EXPECT_EQ(CountLogged(m_Log.entries, "Matchmaking answer: down"), 1u);
}

// The source ID hashes the device identifier; the app ID comes from the stored preference when it
// is a number and otherwise stays all ones, sent by its name.
TEST_F(Matchmaking, SourceAndAppIdentity)
{
    EXPECT_EQ(MatchText("SourceId"), ExpectedSourceID());

    const std::string path = testing::TempDir() + "/MatchmakingUserDefaults";
    std::remove(path.c_str());
    UserDefaults store(path);
    PlayerPrefs::SetStore(&store);
    struct Row
    {
        const char* stored;
        const char* appId;
    };
    const Row rows[] = {{nullptr, "Invalid"}, {"not a number", "Invalid"}, {"12345", "12345"}};
    for (const Row& row : rows)
    {
        CallOk("MatchCalls", "Reset", {});
        if (row.stored != nullptr)
            store.SetString("ZolvaMatchmakingAppID", row.stored);
        m_Log.entries.clear();
        MakeMatch();
        EXPECT_EQ(MatchText("AppId"), row.appId) << (row.stored != nullptr ? row.stored : "(none)");
        EXPECT_EQ(CountLogged(m_Log.entries, "no app ID is stored"), std::string(row.appId) == "Invalid" ? 1u : 0u);
    }
    PlayerPrefs::SetStore(nullptr);
    std::remove(path.c_str());
}

// Destroying the component before the answer stops its request: the callback never runs.
TEST_F(Matchmaking, DestroyingTheComponentStopsItsRequest)
{
    LoopbackHttpServer server({JsonAnswer(R"({"success":true,"extendedInfo":"ok","matches":[]})")}, 1);
    ScriptingObject* match = MakeMatch();
    CallOk("MatchCalls", "List", {match, Str(server.Url("/api/").c_str())});
    DestroyObjectImmediately(FindLiveObject(m_GameObjects.back()), false);
    m_GameObjects.pop_back();
    for (int frame = 0; frame < 500 && server.Requests().empty(); ++frame)
        Frame();
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(MatchText("Result"), "(not called)");
    EXPECT_EQ(m_Calls->GetQueuedCount(), 0u);
}
