// The limits file: fields, comments, "." whatever the locale, bad lines with their numbers,
// the template, and the atomic save.
#include "limits/limits_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace nimbra {
namespace {

TEST(LimitsFile, ReadsFieldsCommentsAndBlankLines) {
    const ParsedLimits p = ParseLimits(
        "\xEF\xBB\xBF# battery\r\n"
        "34;3.0;3.2;4.1;4.2\r\n"
        "\n"
        "   # indented comment\n"
        " 5 ; ; ; 60 ; 70.5 \n"
        "12;-1.5e1;;;\n"
        "13;;;;");
    EXPECT_TRUE(p.errors.empty());
    EXPECT_EQ(p.limits.For(34), (ParameterLimits{3.0, 3.2, 4.1, 4.2}));
    EXPECT_EQ(p.limits.For(5), (ParameterLimits{std::nullopt, std::nullopt, 60.0, 70.5}));
    EXPECT_EQ(p.limits.For(12), (ParameterLimits{-15.0, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_FALSE(p.limits.For(13).Any());
    EXPECT_FALSE(p.limits.For(0).Any());
}

// The numeric locale is switched to a comma-decimal one and restored right after parsing, before
// any expectation can fail. This way a failing check cannot leave the locale changed for later
// tests. Where that locale is not installed, the same checks run in the C locale.
TEST(LimitsFile, DotDecimalsWhateverTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const ParsedLimits p = ParseLimits("34;3.5;;;\n35;3,5;;;\n");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(p.limits.For(34).redLow, 3.5);
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0].line, 2);
    if (!german) GTEST_LOG_(INFO) << "de_DE.UTF-8 not installed; checked in the C locale only";
}

// Each bad line is skipped with an error giving its line number, while the good lines around it
// still apply. The expected reasons are matched as substrings of the full message.
TEST(LimitsFile, BadLinesAreReportedWithTheirNumbersAndTheRestApplies) {
    const ParsedLimits p = ParseLimits(
        "# header\n"
        "34;3.0;3.2;4.1\n"       // 2: field count
        "34;3.0;3.2;4.1;4.2;\n"  // 3: field count (trailing ;)
        "x;1;;;\n"               // 4: parameter not a number
        "65;1;;;\n"              // 5: unknown parameter
        "-1;1;;;\n"              // 6: unknown parameter
        "5;;;sixty;\n"           // 7: not a number
        "5;;;nan;\n"             // 8: not a number
        "34;3.3;3.2;;\n"         // 9: amber below red
        "34;;;4.3;4.2\n"         // 10: amber above red
        "34;;4.5;4.1;\n"         // 11: low above high
        "34;3.0;3.2;4.1;4.2\n"   // 12: good
        "34;1;;;\n"              // 13: already given
        "5;;;60;\n");            // 14: good
    struct Expected {
        int line;
        const char* reason;
    };
    const Expected expected[] = {
        {2, "4 fields, expected 5"},
        {3, "6 fields, expected 5"},
        {4, "\"x\" is not a whole number"},
        {5, "unknown parameter 65"},
        {6, "unknown parameter -1"},
        {7, "amber_high \"sixty\" is not a number"},
        {8, "is not a number"},
        {9, "amber outside red"},
        {10, "amber outside red"},
        {11, "amber_low is above amber_high"},
        {13, "already given on line 12"},
    };
    ASSERT_EQ(p.errors.size(), std::size(expected));
    for (size_t i = 0; i < p.errors.size(); ++i) {
        SCOPED_TRACE(p.errors[i].reason);
        EXPECT_EQ(p.errors[i].line, expected[i].line);
        EXPECT_NE(p.errors[i].reason.find(expected[i].reason), std::string::npos);
    }
    EXPECT_EQ(p.limits.For(34), (ParameterLimits{3.0, 3.2, 4.1, 4.2}));
    EXPECT_EQ(p.limits.For(5).amberHigh, 60.0);
    EXPECT_EQ(LimitsErrorText("l.csv", p.errors[0]), "l.csv line 2: " + p.errors[0].reason);
}

// The template names each parameter in a comment above a line with four empty fields. Reading it
// back therefore gives an empty set and no errors.
TEST(LimitsFile, TemplateListsEveryParameterWithEmptyLimitsAndReadsBack) {
    const std::string text = FormatLimitsFile(LimitSet{});
    EXPECT_NE(text.find("\n# 34 Battery Volt (WOD, V)\n34;;;;\n"), std::string::npos);
    EXPECT_NE(text.find("\n# 0 Beacon Count (beacon)\n0;;;;\n"), std::string::npos);
    EXPECT_NE(text.find("\n# 4 EPS Temp 0 (beacon, \u00B0C)\n4;;;;\n"), std::string::npos);
    const ParsedLimits back = ParseLimits(text);
    EXPECT_TRUE(back.errors.empty());
    EXPECT_TRUE(back.limits.Empty());

    LimitSet set;
    set.For(34) = {3.0, 3.25, std::nullopt, 4.2};
    set.For(64).amberHigh = -0.001;
    const std::string filled = FormatLimitsFile(set);
    // Numbers are written in shortest form, so 3.0 becomes 3. The written file reads back to an
    // equal set, including the negative fraction on parameter 64.
    EXPECT_NE(filled.find("\n34;3;3.25;;4.2\n"), std::string::npos);
    EXPECT_EQ(ParseLimits(filled).limits, set);
}

// LoadOrCreateLimitsFile writes the template when the file is missing, creating the nimbra
// directory on the way. It leaves an existing file as it is. LoadLimitsFile, by contrast, fails on
// a missing file.
TEST(LimitsFile, TemplateIsWrittenWhenMissingAndSavedAtomically) {
    test::TempDir dir;
    const std::string path = dir / "nimbra/limits.csv";
    ParsedLimits parsed;
    ASSERT_TRUE(LoadOrCreateLimitsFile(path, parsed).ok);
    EXPECT_EQ(test::ReadFile(path), FormatLimitsFile(LimitSet{}));
    EXPECT_TRUE(parsed.limits.Empty());

    LimitSet set;
    set.For(5).redHigh = 70;
    ASSERT_TRUE(SaveLimitsFile(path, set).ok);
    ASSERT_TRUE(LoadOrCreateLimitsFile(path, parsed).ok);  // an existing file is kept
    EXPECT_EQ(parsed.limits, set);
    // Only limits.csv remains in the directory, so the save left no temporary file behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "nimbra"))
        ++files;
    EXPECT_EQ(files, 1);  // no temporary file left

    EXPECT_FALSE(LoadLimitsFile(dir / "missing.csv", parsed).ok);
}

// UpdateLimitsText rewrites each parameter's first understood line in place and empties that
// line's fields when the set no longer holds the parameter. It keeps comments, blank lines, bad
// lines and repeated lines as they were. It appends a line for each set parameter that had no
// line. Appended lines take the text's own line ending, or LF when the last line has none, and a
// byte-order mark is kept.
TEST(LimitsFile, SavingKeepsCommentsAndLinesItDidNotUnderstandInPlace) {
    LimitSet set;
    set.For(5) = {std::nullopt, std::nullopt, 60.0, 70.5};
    set.For(12).redLow = 6;  // a parameter without a line of its own
    struct Case {
        const char* name;
        std::string before, after;
    };
    const Case cases[] = {
        {"comments, blank and bad lines",
         "# my station's limits\n5;;;100;110\n\n# battery\n34;1;x;;\n99;;;;\n34;1;2;9;10\n",
         "# my station's limits\n5;;;60;70.5\n\n# battery\n34;1;x;;\n99;;;;\n34;;;;\n12;6;;;\n"},
        {"CR LF and a byte-order mark", "\xEF\xBB\xBF# kept\r\n  5 ; 1 ; 2 ; 3 ; 4  \r\n",
         "\xEF\xBB\xBF# kept\r\n5;;;60;70.5\r\n12;6;;;\r\n"},
        {"no line end at the end", "# x\n5;;;;", "# x\n5;;;60;70.5\n12;6;;;\n"},
        {"a parameter given twice: the second line is kept as it was", "5;1;;;\n5;2;;;\n",
         "5;;;60;70.5\n5;2;;;\n12;6;;;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateLimitsText(c.before, set), c.after);
        // Each updated text must parse back to the set's limits for parameter 5.
        EXPECT_EQ(ParseLimits(c.after).limits.For(5), set.For(5));
    }

    // Through the file: the template's comments stay too.
    test::TempDir dir;
    const std::string path = dir / "limits.csv";
    // SaveLimitsFile applies the same update to the file already on disk, so its comments and
    // unknown lines survive the save.
    test::WriteFile(path, cases[0].before);
    ASSERT_TRUE(SaveLimitsFile(path, set).ok);
    EXPECT_EQ(test::ReadFile(path), cases[0].after);
}

// An absolute XDG_CONFIG_HOME is used as the configuration directory. A relative one is ignored in
// favour of HOME/.config, or ./.config when HOME is unset. The variable is restored at the end so
// later tests see the original environment.
TEST(LimitsFile, DefaultPathFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(DefaultLimitsPath(), "/tmp/cfg/nimbra/limits.csv");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    const char* home = std::getenv("HOME");
    EXPECT_EQ(DefaultLimitsPath(), std::string(home ? home : ".") + "/.config/nimbra/limits.csv");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace nimbra
