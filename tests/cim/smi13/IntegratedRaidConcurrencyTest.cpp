// Pool creation on the integrated configuration service from two clients at once: the pool limit
// and the name check hold for both, whichever request runs first.

#include "tests/cim/smi13/IntegratedRaidFixture.h"

#include <algorithm>
#include <thread>

namespace ctrltest {
namespace integrated {
namespace {

// Drives 4 to 7 are free: two pools of two drives each.
class IntegratedPoolRaceTest : public IntegratedRaidTest {
protected:
    uint16_t addedDrives() const override { return 4; }

    // The answers of two pool requests sent at once, sorted.
    std::vector<std::string> createAtOnce(const std::vector<std::string>& first, const std::vector<std::string>& second) {
        std::string a;
        std::string b;
        std::thread other([&] { a = invoke(service(IR_SAS), "CreateOrModifyStoragePool", first); });
        b = invoke(service(IR_SAS), "CreateOrModifyStoragePool", second);
        other.join();
        std::vector<std::string> answers{a, b};
        std::sort(answers.begin(), answers.end());
        return answers;
    }
};

TEST_F(IntegratedPoolRaceTest, TheLimitAndTheNameHoldForRequestsAtOnce) {
    std::vector<std::string> const extents = availableExtents(IR_SAS);
    ASSERT_EQ(5u, extents.size());
    std::string const goal = createGoal(IR_SAS);
    std::string const firstPair = "InExtents:ref[]=" + joined({extents[1], extents[2]});
    std::string const secondPair = "InExtents:ref[]=" + joined({extents[3], extents[4]});

    // The mirror's pool and one more are the controller's limit: one request is not offered.
    EXPECT_EQ((std::vector<std::string>{"0", "1"}),
              createAtOnce({"ElementName=left", "Goal:ref=" + goal, firstPair},
                           {"ElementName=right", "Goal:ref=" + goal, secondPair}));
    EXPECT_EQ(2u, storedOf(typeid(vxk::dtype::Pool)));

    // With the configuration cleared, one name asked for twice makes one pool.
    ASSERT_EQ("0", invoke(service(IR_SAS), "ClearConfiguration", {}));
    std::vector<std::string> const free = availableExtents(IR_SAS);
    ASSERT_EQ(8u, free.size());
    EXPECT_EQ((std::vector<std::string>{"0", "5"}),
              createAtOnce({"ElementName=twin", "Goal:ref=" + goal, "InExtents:ref[]=" + joined({free[4], free[5]})},
                           {"ElementName=TWIN", "Goal:ref=" + goal, "InExtents:ref[]=" + joined({free[6], free[7]})}));
    EXPECT_EQ(1u, storedOf(typeid(vxk::dtype::Pool)));
}

} // namespace
} // namespace integrated
} // namespace ctrltest
