/*
 * Checks the glob matcher used by the access-control code. A table of pattern and label pairs runs
 * through one parameterised test, which compiles each pattern and compares its whole-label,
 * case-sensitive match with the expected flag. A separate test lists malformed bracket classes
 * that compile must refuse. Because compile returns an expected-style result, each match test
 * first asserts that compilation succeeded.
 */
#include "acl/glob.hpp"

#include <gtest/gtest.h>

namespace orvel::acl {
namespace {

// One table row: matches is the answer that matches(label) must give for the compiled pattern.
struct GlobCase {
  const char* pattern;
  const char* label;
  bool matches;
};

class GlobMatch : public testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatch, WholeLabelCaseSensitive) {
  const auto& c = GetParam();
  auto glob = Glob::compile(c.pattern);
  // ASSERT rather than EXPECT, because dereferencing a failed compile result below would be
  // invalid; the case stops here and prints the compile error.
  ASSERT_TRUE(glob.ok()) << glob.error();
  EXPECT_EQ(glob->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
}

// Rows are grouped by feature. "a*ab" against "aaab" needs a star to give back characters it first
// took, and "[]]" shows that a ] right after the opening bracket is a class member, not its end.
INSTANTIATE_TEST_SUITE_P(Table, GlobMatch,
                         testing::Values(
                             // literals: exact, whole label, case-sensitive
                             GlobCase{"main", "main", true}, GlobCase{"main", "Main", false},
                             GlobCase{"main", "main2", false}, GlobCase{"main", "xmain", false},
                             GlobCase{"main", "", false}, GlobCase{"", "", true}, GlobCase{"", "a", false},
                             // `*`: any run, including empty, and several stars needing backtracking
                             GlobCase{"*", "", true}, GlobCase{"*", "anything/at:all", true},
                             GlobCase{"ma*", "ma", true}, GlobCase{"ma*", "main", true},
                             GlobCase{"*in", "main", true}, GlobCase{"*in", "mains", false},
                             GlobCase{"m*n", "main", true}, GlobCase{"m*n", "mainx", false},
                             GlobCase{"*a*b*", "xaxxbxx", true}, GlobCase{"*a*b*", "xbxxaxx", false},
                             GlobCase{"a*ab", "aaab", true}, GlobCase{"a**b", "ab", true},
                             // `?`: exactly one character
                             GlobCase{"?", "", false}, GlobCase{"?", "a", true}, GlobCase{"?", "ab", false},
                             GlobCase{"ma?n", "main", true}, GlobCase{"ma?n", "man", false},
                             // classes: members, ranges, negation with `!` or `^`, `]` as first member
                             GlobCase{"win[0-9]", "win7", true}, GlobCase{"win[0-9]", "winx", false},
                             GlobCase{"win[0-9]", "win", false}, GlobCase{"[abc]", "b", true},
                             GlobCase{"[abc]", "B", false}, GlobCase{"[a-cx-z]", "y", true},
                             GlobCase{"[a-cx-z]", "m", false}, GlobCase{"[!0-9]x", "ax", true},
                             GlobCase{"[!0-9]x", "5x", false}, GlobCase{"[^a]", "b", true},
                             GlobCase{"[^a]", "a", false}, GlobCase{"[]]", "]", true},
                             GlobCase{"[!]]", "]", false}, GlobCase{"[a-]", "-", true},
                             GlobCase{"[*?]", "*", true}, GlobCase{"[*?]", "a", false},
                             GlobCase{"w-[a-z]*-?", "w-main-1", true}, GlobCase{"w-[a-z]*-?", "w-1main-1", false}));

TEST(GlobCompile, MalformedClassesAreErrors) {
  // Each string is an unclosed class, a class with no members or a reversed range; "[]" stays
  // unclosed because, as in the table, its leading ] is read as a member.
  for (const char* bad : {"[", "[abc", "main[", "[!", "[^", "[]", "[z-a]"}) {
    EXPECT_FALSE(Glob::compile(bad).ok()) << bad;
  }
  auto glob = Glob::compile("m[a-z]in*");
  ASSERT_TRUE(glob.ok());
  // The compiled glob keeps the text it was built from, unchanged.
  EXPECT_EQ(glob->source(), "m[a-z]in*");
}

}  // namespace
}  // namespace orvel::acl
