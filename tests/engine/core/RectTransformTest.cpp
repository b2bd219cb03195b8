/*
 * Checks the rectangle that a RectTransform takes inside its parent, with y growing upwards from
 * the lower edge.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"

namespace engine {
namespace {

struct ResolveCase {
    const char* name;
    RectTransform rect;
    Rect parent;
    Rect expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of raw
// bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << c.name;
}

class RectResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(RectResolve, PlacesThePivotRelativeToTheAnchors) {
    const ResolveCase& c = GetParam();
    EXPECT_EQ(c.rect.Resolve(c.parent), c.expected);
}

const Rect Parent{0, 0, 1000, 2000};
// StretchedWithInsets, traced: the anchors span the parent, so the size is 1000 - 20 = 980 by 2000
// - 40 = 1960. The pivot sits at the middle plus the offset, 500 + 5 = 505 and 1000, so the corner
// is 505 - 490 = 15 and 1000 - 980 = 20.
INSTANTIATE_TEST_SUITE_P(
    Rects, RectResolve,
    ::testing::Values(
        ResolveCase{"CentredByDefault", {}, Parent, {450, 950, 100, 100}},
        ResolveCase{"InAnOffsetParent", {}, {100, 200, 1000, 2000}, {550, 1150, 100, 100}},
        ResolveCase{"LowerLeftCorner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}}, Parent, {10, 20, 30, 40}},
        ResolveCase{"UpperRightCornerInset", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}}, Parent, {890, 1940, 100, 50}},
        ResolveCase{"StretchedWithInsets", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {5, 0}, {-20, -40}}, Parent, {15, 20, 980, 1960}},
        ResolveCase{"StretchedAcrossTheTop", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -100}, {-100, 200}}, Parent, {50, 1700, 900, 200}},
        ResolveCase{"StretchedWithAnOffCentrePivot", {{0, 0}, {1, 1}, {0, 0}, {10, 10}, {0, 0}}, Parent, {10, 10, 1000, 2000}}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace engine
