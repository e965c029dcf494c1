/*
 * Each test opens a Registry on a database file in a temporary folder of its own and checks it
 * through writes and reads under HKCU keys. The behaviours covered are names that match in any
 * case but keep their first spelling, values kept in creation order and subkeys in name order,
 * deletion of values and whole subtrees, rollback of an uncommitted transaction, a damaged file
 * that is reported and left as it was, readers that do not wait for an open writer, DataVersion
 * changes, and two forked processes writing at the same time.
 */
#include "platform/Registry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace muralto {
namespace {

const RegistryRoot HKCU = RegistryRoot::CurrentUser;

// Members are built in declaration order, so dir must stay above path, which is built from it.
class RegistryTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir / "registry.db";
};

TEST_F(RegistryTest, NamesIgnoreCaseButKeepIt) {
    Registry r(path);
    r.WriteInteger(HKCU, "Software\\Test", "Minute", 15);
    EXPECT_TRUE(r.KeyExists(HKCU, "SOFTWARE\\test"));
    ASSERT_TRUE(r.ReadValue(HKCU, "software\\TEST", "MINUTE"));
    EXPECT_EQ(r.ReadValue(HKCU, "software\\TEST", "MINUTE")->AsInteger(), 15);
    // A write whose names differ only in case updates the existing value, and the value keeps the
    // spelling "Minute" it was first written with.
    r.WriteInteger(HKCU, "SOFTWARE\\TEST", "minute", 30); // the same value
    const auto values = r.Values(HKCU, "Software\\Test");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "Minute");
    EXPECT_EQ(values[0].AsInteger(), 30);
    EXPECT_EQ(r.SubKeys(HKCU, "Software"), (std::vector<std::string>{"Test"}));
    // Roots are kept apart: the key written under CurrentUser does not exist under LocalMachine.
    EXPECT_FALSE(r.KeyExists(RegistryRoot::LocalMachine, "Software\\Test"));
}

TEST_F(RegistryTest, ValuesInCreationOrderSubkeysInNameOrder) {
    Registry r(path);
    for (const char* name : {"Zeta", "alpha", "Mid"})
        r.WriteValue(HKCU, "K", name, ValueType::String, name);
    // Rewriting "ALPHA" replaces the data of "alpha" but keeps that value's spelling and its
    // second place.
    r.WriteValue(HKCU, "K", "ALPHA", ValueType::String, "again"); // keeps its place
    std::vector<std::string> names;
    for (const auto& v : r.Values(HKCU, "K"))
        names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    for (const char* sub : {"b", "C", "a"})
        r.CreateKey(HKCU, std::string("K\\") + sub);
    // Subkeys are sorted without regard to case, so "C" comes after "a" and "b"; plain byte order
    // would put it first.
    EXPECT_EQ(r.SubKeys(HKCU, "K"), (std::vector<std::string>{"a", "b", "C"}));
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    Registry r(path);
    // The length 2 is passed so the string keeps the zero byte instead of ending before it.
    r.WriteValue(HKCU, "A\\B\\C", "v", ValueType::Binary, std::string("\x01\x00", 2));
    r.WriteValue(HKCU, "A", "keep", ValueType::String, "x");
    EXPECT_FALSE(r.DeleteValue(HKCU, "A", "missing"));
    // Deleting A\B also removes its child C, while the values of its parent A stay.
    EXPECT_TRUE(r.DeleteKey(HKCU, "A\\B"));
    EXPECT_FALSE(r.KeyExists(HKCU, "A\\B\\C"));
    EXPECT_TRUE(r.ReadValue(HKCU, "A", "keep"));
    // A key that is already gone gives false instead of raising.
    EXPECT_FALSE(r.DeleteKey(HKCU, "A\\B"));
    EXPECT_TRUE(r.DeleteValue(HKCU, "A", "KEEP"));
    EXPECT_TRUE(r.Values(HKCU, "A").empty());
}

TEST_F(RegistryTest, TransactionWithoutCommitLeavesNothing) {
    Registry r(path);
    {
        // The transaction is destroyed without Commit, so the write inside it is undone.
        Registry::Transaction t(r);
        r.WriteInteger(HKCU, "T", "a", 1);
    }
    EXPECT_FALSE(r.ReadValue(HKCU, "T", "a"));
}

TEST_F(RegistryTest, DamagedFileIsReportedAndLeftAlone) {
    // 8192 copies of one byte, which the registry cannot open as its database.
    const std::string garbage(8192, '\x5A');
    test::WriteFile(path, garbage);
    try {
        Registry r(path);
        FAIL();
    } catch (const RegistryError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("move it aside"), std::string::npos);
    }
    // A failed open neither repairs nor overwrites the file; it is still the same bytes.
    EXPECT_EQ(test::ReadFile(path), garbage);
}

// Opening the settings reads them only: a command starting while the program is in the
// middle of writing does not wait for it, and sees what was there before.
TEST_F(RegistryTest, OpeningDoesNotWaitForAWriter) {
    Registry writer(path);
    writer.WriteInteger(HKCU, "T", "a", 1);
    // The transaction stays open while the reader is opened, so the write of 2 is not committed
    // yet and the reader still gets 1.
    Registry::Transaction writing(writer);
    writer.WriteInteger(HKCU, "T", "a", 2);
    Registry reader(path);
    EXPECT_EQ(reader.ReadValue(HKCU, "T", "a")->AsInteger(), 1);
}

TEST_F(RegistryTest, DataVersionMovesOnlyForAnotherConnectionsCommit) {
    Registry mine(path);
    Registry other(path);
    const int64_t start = mine.DataVersion();
    mine.WriteInteger(HKCU, "T", "a", 1);
    // A connection's own commits leave its DataVersion unchanged.
    EXPECT_EQ(mine.DataVersion(), start);
    other.WriteInteger(HKCU, "T", "a", 2);
    const int64_t after = mine.DataVersion();
    // A commit through the other connection changes the value, and it then stays the same until
    // the next commit.
    EXPECT_NE(after, start);
    EXPECT_EQ(mine.DataVersion(), after);
}

// Two processes writing at once lose nothing; each reads what the other wrote.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    { Registry create(path); }
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        // Each child turns any exception into exit status 1, and _exit ends it without running the
        // atexit handlers and static destructors it copied from the test process.
        if (children[c] == 0) {
            int status = 0;
            try {
                Registry r(path);
                // Each child writes 1000 values under its own key, P0 or P1, while the other child
                // writes at the same time.
                for (int i = 0; i < 1000; ++i)
                    r.WriteInteger(HKCU, "Shared\\P" + std::to_string(c), "v" + std::to_string(i),
                                   i);
            } catch (...) {
                status = 1;
            }
            _exit(status);
        }
    }
    for (pid_t child : children) {
        int status = -1;
        waitpid(child, &status, 0);
        // The parent waits for both children, and each must have exited normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Registry r(path);
    // Both keys hold all 1000 values, so no write was lost while the two processes competed.
    EXPECT_EQ(r.Values(HKCU, "Shared\\P0").size(), 1000u);
    EXPECT_EQ(r.Values(HKCU, "Shared\\P1").size(), 1000u);
    EXPECT_EQ(r.ReadValue(HKCU, "Shared\\P1", "v999")->AsInteger(), 999);
}

} // namespace
} // namespace muralto
