#include <gtest/gtest.h>

#include <string>

#include "Escaped.h"
#include "terminal/MovePlanner.h"

namespace {

using terminal::Move;
using terminal::MovePlanner;

// The move plan() weighs and append() writes, with an address in the ANSI form.
std::string planned(const MovePlanner& planner, const terminal::TerminalOutput& output, int atRow,
                    int atColumn, int row, int column, int& cost) {
    const Move move = planner.plan(output, {atRow, atColumn, false}, row, column);
    cost = move.cost;
    std::string bytes;
    if (move.kind == Move::address) {
        char address[32];
        bytes.assign(address, terminal::putAddress(address, row, column));
    } else {
        MovePlanner::append(bytes, output, move, false, row, column);
    }
    return bytes;
}

// From `atRow`, `atColumn` to every place of the screen and the row below
// it: what quick() writes is what weighing every way writes, and every move
// of a few bytes is in it; quickRemembered() writes the same. How many
// moves quick() answered.
int expectQuickIsPlanned(const MovePlanner& planner, const terminal::TerminalOutput& output,
                         int atRow, int atColumn) {
    int answered = 0;
    for (int row = 0; row <= 25; ++row) {
        for (int column = 0; column <= 80; ++column) {
            if (row == atRow && column == atColumn) continue;
            int cost = 0;
            const std::string weighed =
                planned(planner, output, atRow, atColumn, row, column, cost);
            char bytes[64];
            const char* end =
                planner.quick(output.ansiRowAddress, atRow, atColumn, row, column, bytes);
            const std::string where = std::to_string(atRow) + "," + std::to_string(atColumn) +
                                      " to " + std::to_string(row) + "," + std::to_string(column);
            if (end == nullptr) {
                EXPECT_GT(cost, 15) << "a short move the tables do not hold: " << where;
                continue;
            }
            ++answered;
            EXPECT_EQ(testing_support::escaped(std::string(static_cast<const char*>(bytes), end)),
                      testing_support::escaped(weighed))
                << where;
            // Remembered, the move is the same the first time and again,
            // after every move before it has taken its place or not.
            for (const char* const time : {"first", "again"}) {
                char kept[64];
                const char* const keptEnd = planner.quickRemembered(output.ansiRowAddress, atRow,
                                                                    atColumn, row, column, kept);
                if (keptEnd == nullptr) {
                    ADD_FAILURE() << "not answered: " << where << ", " << time;
                    continue;
                }
                EXPECT_EQ(
                    testing_support::escaped(std::string(static_cast<const char*>(kept), keptEnd)),
                    testing_support::escaped(weighed))
                    << where << ", " << time;
            }
        }
    }
    return answered;
}

// The fast path is a cache of the planner's weighing, for every entry the
// renderer's own comparison of the two covers, from rows at the top, in the
// middle and at the bottom.
TEST(MovePlannerTest, TheFastPathSendsWhatWeighingEveryWaySends) {
    for (const char* entry : {"xterm-256color", "linux", "vt220", "screen-256color",
                              "rxvt-unicode-256color", "putty"}) {
        SCOPED_TRACE(entry);
        const auto output = terminal::TerminalOutput::forTerminal(entry, "UTF-8");
        ASSERT_TRUE(output.ansiCursorAddress) << "the fast path takes ANSI addresses only";
        const MovePlanner planner(output);
        int answered = 0;
        for (const int atRow : {0, 1, 12, 24}) {
            for (int atColumn = 0; atColumn <= 80; ++atColumn)
                answered += expectQuickIsPlanned(planner, output, atRow, atColumn);
            if (testing::Test::HasFailure()) return;
        }
        EXPECT_GT(answered, 0);
    }
}

}  // namespace
