/*
 * Registers callbacks in a table, runs its passes and compares the order of the calls. The
 * callbacks are plain functions, so they report through g_Calls, which the fixture points at its
 * own vector while a test runs. Initialisers record their number and clean-ups its negative, so
 * one list shows both kind and order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

namespace
{
std::vector<int>* g_Calls = nullptr;

void RecordInit(void* userData)
{
    g_Calls->push_back(int(reinterpret_cast<intptr_t>(userData)));
}

void RecordCleanup(void* userData)
{
    g_Calls->push_back(-int(reinterpret_cast<intptr_t>(userData)));
}

// Carries a small number in the pointer itself; the recorders cast it back and nothing
// dereferences it.
void* Data(int value)
{
    return reinterpret_cast<void*>(intptr_t(value));
}

class RuntimeInitTableTest : public testing::Test
{
protected:
    void SetUp() override { g_Calls = &m_Calls; }
    void TearDown() override { g_Calls = nullptr; }

    // A new table for each test, so records from one never use up the capacity of another.
    std::unique_ptr<RuntimeInitTable> m_Table = std::make_unique<RuntimeInitTable>();
    std::vector<int> m_Calls;
};
}

TEST_F(RuntimeInitTableTest, InitialisersRunByOrderValueAndCleanUpsInReverse)
{
    m_Table->Register(RecordInit, RecordCleanup, 5, Data(5));
    m_Table->Register(RecordInit, RecordCleanup, 1, Data(1));
    m_Table->Register(RecordInit, RecordCleanup, 3, Data(3));
    // Order -2 sorts first, but the data is 2, so that its initialiser still records a positive
    // number.
    m_Table->Register(RecordInit, RecordCleanup, -2, Data(2));

    m_Table->ExecuteInitializations();
    EXPECT_EQ((std::vector<int>{2, 1, 3, 5}), m_Calls);

    m_Calls.clear();
    m_Table->ExecuteCleanup();
    EXPECT_EQ((std::vector<int>{-5, -3, -1, -2}), m_Calls);
    // Clean-up leaves the records registered.
    EXPECT_EQ(4, m_Table->GetCount());
}

TEST_F(RuntimeInitTableTest, EqualOrdersKeepRegistrationOrder)
{
    for (int i = 1; i <= 6; ++i)
        m_Table->Register(RecordInit, nullptr, 0, Data(i));
    m_Table->ExecuteInitializations();
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), m_Calls);
}

TEST_F(RuntimeInitTableTest, CleanUpWithoutInitialiserIsCalledAndStaysNotDone)
{
    m_Table->Register(nullptr, RecordCleanup, 0, Data(7));
    m_Table->Register(RecordInit, nullptr, 1, Data(8));
    m_Table->ExecuteInitializations();
    // Only running an initialiser sets the flag, yet the clean-up pass below still calls this
    // record's clean-up.
    EXPECT_FALSE(m_Table->GetEntry(0).done);
    EXPECT_TRUE(m_Table->GetEntry(1).done);
    m_Table->ExecuteCleanup();
    EXPECT_EQ((std::vector<int>{8, -7}), m_Calls);
}

TEST_F(RuntimeInitTableTest, SecondPassRunsOnlyInitialisersNotYetRun)
{
    m_Table->Register(RecordInit, nullptr, 2, Data(2));
    m_Table->ExecuteInitializations();
    // Its order is lower than 2, but that record has already run, so this one is recorded second.
    m_Table->Register(RecordInit, nullptr, 1, Data(1));
    m_Table->ExecuteInitializations();
    EXPECT_EQ((std::vector<int>{2, 1}), m_Calls);
}

namespace
{
RuntimeInitTable* g_RegisteringTable = nullptr;

void RegisterAnother(void*)
{
    g_Calls->push_back(100);
    g_RegisteringTable->Register(RecordInit, nullptr, -50, Data(101));
}
}

TEST_F(RuntimeInitTableTest, RecordRegisteredDuringInitialisationRunsInTheSamePass)
{
    g_RegisteringTable = m_Table.get();
    m_Table->Register(RegisterAnother, nullptr, 0);
    m_Table->Register(RecordInit, nullptr, 1, Data(1));
    m_Table->ExecuteInitializations();
    // The late record comes last despite its order of -50: the records already waiting run before
    // it.
    EXPECT_EQ((std::vector<int>{100, 1, 101}), m_Calls);
}

TEST_F(RuntimeInitTableTest, ExactlyTheCapacityIsAcceptedAndOneMoreStopsNamingTheLimit)
{
    // Null callbacks take up entries like any others.
    for (int i = 0; i < RuntimeInitTable::kMaxEntries; ++i)
        m_Table->Register(nullptr, nullptr, i);
    EXPECT_EQ(350, m_Table->GetCount());
    // The statement runs in a child process, so this table keeps its 350 records; the text is
    // matched against the child's error output.
    EXPECT_DEATH(m_Table->Register(nullptr, nullptr, 0), "more than 350 start-up callbacks");
}
