#include "buffer/NameList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace muralto;

namespace {

// The list against a plain vector kept in the same order, through thousands of random
// additions, deletions by index and by name, look-ups and order switches: enough names
// to split blocks, empty them and merge them.
void CheckAgainstModel(bool sorted, unsigned seed) {
    TNameList<int> list(sorted);
    std::vector<std::pair<std::string, int>> model;
    std::mt19937 random(seed);
    auto modelLess = [](const auto& a, const auto& b) { return NameLess(a.first, b.first); };
    auto nameOf = [&](unsigned n) {
        // Mixed case, so the folded order and the byte tie-break both matter.
        return std::string(n % 3 == 0 ? "/Pics/" : "/pics/") + std::to_string(n % 4000) + ".jpg";
    };
    for (int step = 0; step < 12000; ++step) {
        const unsigned op = random() % 100;
        if (op < 55 || model.empty()) {
            const std::string name = nameOf(random());
            const auto [index, added] = list.Add(name, step);
            const auto present = std::find_if(model.begin(), model.end(),
                                              [&](const auto& e) { return e.first == name; });
            ASSERT_EQ(added, present == model.end()) << name;
            if (added) {
                const auto at = list.Sorted() ? std::upper_bound(model.begin(), model.end(),
                                                                 std::pair{name, step}, modelLess)
                                              : model.end();
                ASSERT_EQ(index, at - model.begin()) << name;
                model.insert(at, {name, step});
            } else {
                ASSERT_EQ(index, present - model.begin());
            }
        } else if (op < 80) {
            const int index = int(random() % model.size());
            ASSERT_EQ(list.Take(index), model[size_t(index)].second);
            model.erase(model.begin() + index);
        } else if (op < 90) {
            const std::string name = nameOf(random());
            const auto present = std::find_if(model.begin(), model.end(),
                                              [&](const auto& e) { return e.first == name; });
            ASSERT_EQ(list.Remove(name), present != model.end());
            if (present != model.end())
                model.erase(present);
        } else if (op < 99) {
            const int index = int(random() % model.size());
            ASSERT_EQ(list.Name(index), model[size_t(index)].first);
            ASSERT_EQ(list.IndexOf(model[size_t(index)].first), index);
            ASSERT_EQ(*list.Find(model[size_t(index)].first), model[size_t(index)].second);
        } else {
            list.SetSorted(!list.Sorted());
            if (list.Sorted())
                std::stable_sort(model.begin(), model.end(), modelLess);
        }
        ASSERT_EQ(list.Count(), int(model.size()));
    }
    std::vector<std::string> expected;
    for (const auto& entry : model)
        expected.push_back(entry.first);
    EXPECT_EQ(list.Names(), expected);
    EXPECT_EQ(list.IndexOf("/nowhere.jpg"), -1);
    EXPECT_THROW(list.Name(list.Count()), std::out_of_range);
    EXPECT_THROW(list.Delete(-1), std::out_of_range);
}

} // namespace

TEST(NameListTest, SortedListFollowsTheModel) {
    CheckAgainstModel(true, 1);
    CheckAgainstModel(true, 2);
}

TEST(NameListTest, UnsortedListFollowsTheModel) {
    CheckAgainstModel(false, 3);
}

TEST(NameListTest, AppendingInOrderAndDrainingFromTheFront) {
    // A scan's in-order names, then a draw emptying the list from one end: the blocks
    // split on the way up and vanish on the way down.
    auto nameOf = [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", i);
        return std::string(name);
    };
    TNameList<> list(true);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(list.Add(nameOf(i)).first, i);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(list.Name(0), nameOf(i));
        list.Delete(0);
    }
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(list.Add("again").second);
    EXPECT_EQ(list.IndexOf("again"), 0);
}

TEST(NameListTest, ANameHeldByTwoListsIsKeptOnceAndOutlivesEither) {
    TNameList<int> files(true);
    TNameList<> remain(false);
    files.Add("/pics/one.jpg", 1);
    files.Add("/pics/two.jpg", 2);
    files.ForEach([&](const TSharedName& name, int) { remain.Add(name); });
    EXPECT_EQ(remain.Name(1).data(), files.Name(1).data()); // the same bytes, not a copy
    EXPECT_FALSE(remain.Add(*files.Shared("/pics/one.jpg")).second);
    files.Clear();
    EXPECT_EQ(remain.Names(), (std::vector<std::string>{"/pics/one.jpg", "/pics/two.jpg"}));
    EXPECT_TRUE(remain.Contains("/pics/two.jpg"));
    EXPECT_EQ(files.Shared("/pics/two.jpg"), nullptr);
}

// The entries of a list holding others' names come from chunks: room freed by deletions
// is taken again, a swap takes the room with the entries, and a cleared list starts anew.
TEST(NameListTest, EntriesBesideOthersNamesReuseTheirRoom) {
    TNameList<int> files(true);
    for (int i = 0; i < 1000; ++i)
        files.Add("/pics/" + std::to_string(i) + ".jpg", i);
    TNameList<> remain(false);
    files.ForEach([&](const TSharedName& name, int) { remain.Add(name); });
    for (int i = 0; i < 1000; i += 2)
        ASSERT_TRUE(remain.Remove("/pics/" + std::to_string(i) + ".jpg"));
    for (int i = 0; i < 1000; i += 4)
        ASSERT_TRUE(remain.Add(*files.Shared("/pics/" + std::to_string(i) + ".jpg")).second);
    EXPECT_EQ(remain.Count(), 750);
    EXPECT_EQ(remain.Name(0), "/pics/1.jpg");
    EXPECT_EQ(remain.Name(749), "/pics/996.jpg");

    TNameList<> other(false);
    other.Add(*files.Shared("/pics/7.jpg"));
    other.Swap(remain);
    files.Clear();
    EXPECT_EQ(other.Count(), 750);
    EXPECT_EQ(other.Name(0), "/pics/1.jpg");
    EXPECT_TRUE(other.Contains("/pics/996.jpg"));
    EXPECT_EQ(remain.Names(), (std::vector<std::string>{"/pics/7.jpg"}));
    other.Clear();
    EXPECT_TRUE(other.Add(*remain.Shared("/pics/7.jpg")).second);
    EXPECT_EQ(other.Names(), remain.Names());
}

// An object is kept in its name's block, yet goes with its entry while another list keeps
// the name; an object that cannot be made leaves nothing added.
TEST(NameListTest, AnObjectGoesWithItsEntryAndOneNotMadeAddsNothing) {
    const auto record = std::make_shared<int>(7);
    TNameList<std::shared_ptr<int>> files(true);
    TNameList<> remain(false);
    files.AddMade("/pics/a.jpg", [&](std::shared_ptr<int>& made) { made = record; });
    remain.Add(*files.Shared("/pics/a.jpg"));
    EXPECT_EQ(record.use_count(), 2);
    files.Delete(0);
    EXPECT_EQ(record.use_count(), 1);
    EXPECT_EQ(remain.Name(0), "/pics/a.jpg");

    const auto unreadable = [](std::shared_ptr<int>&) { throw std::runtime_error("damaged"); };
    EXPECT_THROW(files.AddMade("/pics/b.jpg", unreadable), std::runtime_error);
    EXPECT_TRUE(files.Empty());
    EXPECT_TRUE(files.Add("/pics/b.jpg").second);
}
