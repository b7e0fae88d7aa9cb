/*
 * Checks shapes 0 to 34 of both lane preset tables against written descriptions. Each description
 * becomes 32 expected floats through the small parser below, which never reads the tables, and
 * each table step must equal its expected float exactly. The same loop checks that
 * getLanePresetShape returns the table entry itself, that six-digit text reads back as the same
 * float and that values stay in range; a few values are then checked by their text.
 */
#include "views/LanePresetShapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

using quarn::bipolarLanePresetShapes;
using quarn::lanePresetShapes;

namespace
{
// Each shape is rebuilt here from its written description, by a route of its
// own: whole numbers count units of the table (1/101 unipolar, 1/24 bipolar)
// and are written as a stream writes a float (six significant digits) and read
// back; numbers with a decimal point are read as written.
//
//   "a b c ..."                      the 32 values in order; "v (8 times)" repeats v
//   "repeat (a b c)"                 the group repeated from step 0, cut after step 31
//   "..., except step 3 = v, step 9 = w"  single steps replaced afterwards

float readFloat (const std::string& text)
{
    // The classic locale fixes '.' as the decimal point whatever the global locale is; a token
    // that is not a number fails the current test.
    std::istringstream in (text);
    in.imbue (std::locale::classic());
    float v = 0.0f;
    in >> v;
    EXPECT_FALSE (in.fail()) << text;
    return v;
}

std::string sixDigits (double v)
{
    // A stream's default precision is six significant digits: 50 / 101 writes as 0.49505.
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << v;
    return out.str();
}

// Whole numbers count units: with unit 101, "50" gives 50 / 101, written as 0.49505 and read back
// as the nearest float, and "-21" gives -0.207921; with unit 24, "12" gives 0.5. Tokens with a
// point are taken as written, so "1.0" is exactly 1 while "100" is 100 / 101.
float valueOf (const std::string& token, int unit)
{
    if (token.find ('.') != std::string::npos)
        return readFloat (token);
    return readFloat (sixDigits (std::stod (token) / unit));
}

// Splitting on whitespace means the space join leaves after each part adds no empty word.
std::vector<std::string> words (const std::string& text)
{
    std::istringstream in (text);
    std::vector<std::string> result;
    for (std::string w; in >> w;)
        result.push_back (w);
    return result;
}

std::vector<float> rebuild (const std::string& description, int unit)
{
    auto body = description;
    std::string exceptions;
    if (const auto at = description.find (", except "); at != std::string::npos)
    {
        // 9 is the length of ", except ", so the exceptions text starts at the first "step".
        body = description.substr (0, at);
        exceptions = description.substr (at + 9);
    }

    std::vector<float> values;
    // rfind from position 0 tests for the "repeat (" prefix; the group lies between those 8
    // characters and the first ')'.
    if (body.rfind ("repeat (", 0) == 0)
    {
        std::vector<float> group;
        for (const auto& w : words (body.substr (8, body.find (')') - 8)))
            group.push_back (valueOf (w, unit));
        // The group cycles from step 0 and stops after step 31, so a group of 6 leaves its first
        // two values at steps 30 and 31; an empty group yields no values and fails the size check.
        for (size_t i = 0; !group.empty() && i < 32; ++i)
            values.push_back (group[i % group.size()]);
    }
    else
    {
        const auto ws = words (body);
        for (size_t i = 0; i < ws.size(); ++i)
        {
            if (ws[i].front() == '(' && !values.empty()) // "(8 times)"
            {
                // The previous value gets n - 1 more copies, n in all, and ++i skips the "times)"
                // word.
                const int n = std::stoi (ws[i].substr (1));
                values.insert (values.end(), (size_t)(n - 1), values.back());
                ++i;
                continue;
            }
            values.push_back (valueOf (ws[i], unit));
        }
    }

    // "step 3 = v, step 9 = w"
    for (auto rest = exceptions; !rest.empty();)
    {
        const auto next = rest.find (", step ");
        const auto one = words (rest.substr (0, next)); // "step" N "=" v
        EXPECT_EQ (one.size(), 4u) << description;
        // Replacements apply only to a full 32 values; at() throws on a step past 31.
        if (one.size() == 4 && values.size() == 32)
            values.at ((size_t)std::stoi (one[1])) = valueOf (one[3], unit);
        // Skipping only the ", " leaves the next exception starting with "step".
        rest = next == std::string::npos ? std::string() : rest.substr (next + 2);
    }
    return values;
}

// Each part is followed by a space, so a suffix appended to the result, as in bipolar shape 24,
// stays a separate word.
std::string join (int count, const std::function<std::string (int)>& part)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += part (i) + " ";
    return s;
}

std::string num (int v) { return std::to_string (v); }

// bipolar chooses both the table and the unit of whole numbers; shape indexes that table; values
// is the description.
struct ShapeCase
{
    bool bipolar;
    int shape;
    std::string values;
};

std::vector<ShapeCase> describedShapes()
{
    // Eight values ending in a space, so copies concatenate; unipolar shape 2 is two bumps and
    // then two near copies that differ at their third and sixth values.
    const std::string bump = "0.0833333 0.375 0.667535 1.0 1.0 0.667535 0.375 0.0833333 ";
    // Sixteen values, interleaved with zeros in unipolar shape 21.
    const std::string oddSteps = "0.001205 0.010823 0.029969 0.058456 0.096011 0.142271 0.196792 0.259049 "
                                 "0.328441 0.404301 0.485897 0.572445 0.66311 0.75702 0.853269 0.950933";
    const auto odd = words (oddSteps);
    // The first half of bipolar shape 9; its second half is this ramp negated.
    const std::vector<int> ramp9 = { 0, 1, 1, 3, 4, 4, 6, 7, 7, 9, 10, 10, 12, 13, 13, 15 };

    return {
        // Unipolar shapes
        { false, 0, "repeat (1.0 0 0 0)" },
        { false, 1, "repeat (0.75 0.5 0.5 0.5)" },
        { false, 2,
          bump + bump + "0.0833333 0.375 0.669144 1.0 1.0 0.667734 0.375 0.0833333 " +
              "0.0833333 0.375 0.665726 1.0 1.0 0.667137 0.375 0.0833333" },
        { false, 3, "repeat (0.75 0.5)" },
        { false, 4, "repeat (75 50 25 50), except step 16 = 76" },
        { false, 5, "repeat (0 0.75)" },
        { false, 6, "repeat (0.25 0.5 0.75 0.5)" },
        { false, 7, "repeat (0.75 0 0.5 0)" },
        { false, 8, "1.0 0 1.0 0 75 0 75 75 50 0 50 0 25 0 25 25 25 0 25 0 51 0 51 51 76 0 76 0 1.0 0 1.0 1.0" },
        { false, 9, "repeat (0.25 0.4166 0.5833 0.75)" },
        { false, 10, "repeat (50 25 50 -21 30 50 25 -49), except step 31 = 0" },
        { false, 11, "repeat (0 75 50 50)" },
        { false, 12,
          "0.1 0.1 0.2 0.1 0.2 0.2 0.3 0.2 0.3 0.3 0.4 0.3 0.4 0.4 0.5 0.4 "
          "0.5 0.5 0.6 0.5 0.6 0.6 0.7 0.6 0.8 0.8 0.9 0.8 0.9 0.9 1.0 0.9" },
        { false, 13, "repeat (91 61 31 0 90 31 61 91)" },
        { false, 14,
          "79 79 79 89 70 70 70 79 59 59 59 69 50 50 50 59 40 40 40 50 30 30 30 40 20 20 20 30 10 10 10 20" },
        { false, 15, "repeat (1.0 75 50 25), except step 0 = 100, step 19 = 24" },
        { false, 16, "20 0 25 0 30 0 35 0 40 0 45 0 50 0 55 55 60 0 65 0 70 0 75 0 80 0 85 0 90 0 95 95" },
        { false, 17, "1.0 0 91 1.0 85 0 78 1.0 72 0 66 1.0 59 0 52 1.0 46 0 41 1.0 34 0 28 1.0 22 0 15 1.0 9 0 2 1.0" },
        { false, 18, "repeat (1.0 0 51 76 1.0 0 51 51)" },
        { false, 19,
          join (8,
                [] (int i)
                {
                    const int a = 20 + 5 * i; // hundredths
                    // Group 0 is "0 0.20 0.40 0.60" and group 7 "0 0.55 0.75 0.95", all read as
                    // decimals.
                    return "0 0." + num (a) + " 0." + num (a + 20) + " 0." + num (a + 40);
                }) },
        { false, 20,
          "1.0 5 1.0 15 1.0 24 1.0 35 1.0 44 1.0 51 1.0 61 1.0 68 1.0 75 1.0 82 1.0 87 1.0 92 1.0 96 1.0 98 1.0 100 "
          "1.0 1.0" },
        { false, 21, join (16, [&] (int i) { return "0 " + odd.at ((size_t)i); }) },
        { false, 22, "repeat (1.0 1.0 1.0 5 1.0 1.0 1.0 5 1.0 1.0 1.0 1.0 5 1.0 1.0 5)" },
        { false, 23, "repeat (1.0 23 1.0 1.0 23 23)" },
        { false, 24,
          "repeat (25 50 1.0 1.0 25 50 50 1.0 25 50 1.0 1.0 25 50 50 25), "
          "except step 29 = 0.493689, step 30 = 0.493689, step 31 = 0.259205" },
        { false, 25, "7 7 7 8 8 9 9 9 10 10 11 11 11 12 12 13 13 14 14 14 15 15 17 21 24 34 45 57 68 79 90 1.0" },
        { false, 26, "repeat (100 8 8 8 1.0 8 8 8 8 1.0 8 8 1.0 8 8 8), except step 16 = 1.0" },
        { false, 27, "25 (8 times) 76 (8 times) 51 (8 times) 19 30 42 51 65 78 90 1.0" },
        { false, 28,
          "1.0 5 1.0 10 1.0 1.0 1.0 20 1.0 25 1.0 30 1.0 35 1.0 40 1.0 45 1.0 50 1.0 1.0 1.0 60 1.0 65 1.0 1.0 1.0 "
          "1.0 1.0 80" },
        { false, 29, "repeat (11 11 11 56 11 11 56 11 56 11 11 56 11 11 11 56)" },
        { false, 30, "repeat (11 31 31 31 31 11 31 31 31 11 31 11 11 31 11 31), except step 28 = 31, step 31 = 11" },
        { false, 31, "repeat (90 90 90 90 70 70 70 70 50 50 50 50 70 70 70 70)" },
        { false, 32, "repeat (1.0 90 80 70 60 50 40 30)" },
        { false, 33, "repeat (61 51 41 31 21 31 41 51)" },
        { false, 34,
          "21 21 36 36 36 50 50 50 35 35 35 50 50 50 36 36 19 19 36 36 36 51 51 51 35 35 35 50 50 50 35 35" },

        // Bipolar shapes
        { true, 0, "repeat (24 -24)" },
        { true, 1, "repeat (1 9 16 -12 24 16 9 1)" },
        { true, 2,
          "24 24 24 24 -24 -24 -24 -24 20 20 20 20 -20 -20 -20 -20 16 16 16 16 -16 -16 -16 -16 "
          "12 12 12 12 -12 -12 -12 -12" },
        { true, 3, "0 -7 -12 -16 0 3 12 19 -1 -7 -13 -19 1 9 16 24 -1 -9 -16 -22 1 9 16 22 -1 -9 -16 -4 1 7 15 22" },
        { true, 4,
          join (8, [] (int j)
                { return num (-(24 - j)) + " " + num (-(12 - j)) + " " + num (12 - j) + " " + num (24 - j); }) },
        { true, 5, "0 -1 -3 -4 0 1 3 4 0 -1 -4 -6 0 1 4 6 0 -3 -6 -9 0 3 6 9 0 -4 -7 -12 0 4 7 12" },
        { true, 6, "repeat (24 -24 -24 24 -24 24 24 -24)" },
        { true, 7, "0 0 24 10 0 -10 -24 0 0 24 10 0 -10 -24 0 0 0 0 10 24 0 0 -10 24 0 10 0 -24 0 10 -10 -24" },
        { true, 8, "repeat (-24 0 0 24 -24 0 12 24 24 0 0 -24 24 0 -12 -24)" },
        { true, 9, join (32, [&] (int i) { return num (i < 16 ? ramp9[(size_t)i] : -ramp9[(size_t)i - 16]); }) },
        { true, 10, join (16, [] (int i) { return num (i + 1) + " " + num (-(i + 1)); }) },
        { true, 11, "repeat (0 1 4 -4 0 -1 -4 4)" },
        { true, 12, "repeat (24 16 7 0 -24 -16 -7 0)" },
        { true, 13,
          join (32,
                [] (int i)
                {
                    // Even steps take the negative value, and a[i / 8] changes every eight steps:
                    // steps 0 to 7 alternate -4 and 4, steps 24 to 31 -24 and 24.
                    const int a[] = { 4, 7, 16, 24 };
                    return num (i % 2 == 0 ? -a[i / 8] : a[i / 8]);
                }) },
        { true, 14, join (32, [] (int i) { return num (i % 8 == 0 ? -(i / 8) : i / 8 + 1); }) },
        { true, 15, "0 1 4 6 0 -1 -4 -6 0 3 6 9 0 -4 -6 -9 0 6 9 13 0 -6 -9 -12 0 7 12 16 0 -7 -12 -16" },
        { true, 16, "repeat (12 -7 7 12 0 7 -7 0 -12 -7 12 -7 7 12 0 7)" },
        { true, 17,
          "12 12 12 12 0 0 12 0 -12 -12 -12 -12 0 0 12 0 24 24 24 24 -12 -12 24 -12 -24 -24 -24 -24 12 12 24 12" },
        { true, 18,
          "24 18 18 12 12 6 6 0 0 -6 -6 -12 -12 -18 -18 -24 -24 -18 -18 -12 -12 -6 -6 0 0 6 6 12 12 18 18 24" },
        { true, 19,
          join (8,
                [] (int i)
                {
                    const int x[] = { 0, -2, -5, -9, -12, -14, -17, -21 };
                    // Each group of four starts on x[i] and climbs through 7, 15 and 24.
                    return num (x[i]) + " 7 15 24";
                }) },
        { true, 20, "repeat (0 12 -12 0 0 0 24 -24)" },
        { true, 21, "repeat (2 7 15 21 -2 -7 -15 -21 0 0 0 0 0 0 0 0)" },
        { true, 22, "repeat (2 7 15 21 21 15 7 2 -2 -7 -15 -21 -21 -15 -7 -2)" },
        { true, 23,
          join (8,
                [] (int i)
                {
                    // a runs 14, 12, down to 0, so the last group is four zeros.
                    const int a = 14 - 2 * i;
                    return num (-a) + " " + num (-a) + " " + num (a) + " " + num (a);
                }) },
        { true, 24,
          join (10, [] (int j) { return num (-(24 - j)) + " " + num (-(12 - j)) + " " + num (-(12 - j)); }) +
              "-14 -2" },
        { true, 25, "-2 0 -3 -5 0 -4 -6 0 -5 -7 0 -6 -8 0 -7 -9 0 -8 -10 0 -9 -11 0 -10 -12 0 -11 -13 0 -12 -14 0" },
        { true, 26,
          join (8,
                [] (int i)
                {
                    const int a[] = { -24, -20, -16, -12, 12, 16, 20, 24 };
                    return "0 " + num (a[i]) + " " + num (a[i]) + " 0";
                }) },
        { true, 27,
          join (8,
                [] (int i)
                {
                    const int a[] = { 24, 20, 16, 12, -24, -20, -16, -12 };
                    // The third value mirrors the second: group 0 is 0, 24, -24, 0.
                    return "0 " + num (a[i]) + " " + num (-a[i]) + " 0";
                }) },
        { true, 28, "repeat (-2 -2 -15 -21 -21 -15 -2 -2 2 2 15 21 21 15 2 2)" },
        { true, 29, "0 1 0 0 0 0 1 4 0 0 0 1 0 0 0 0 0 0 1 0 0 0 1 4 0 0 0 0 0 1 0 7" },
        { true, 30, "0 0 4 0 12 0 -4 0 -12 0 -4 0 4 0 12 0 0 -4 0 0 0 -12 0 -4 0 0 12 0 0 4 0 -24" },
        { true, 31,
          "repeat (0 -1 -1 -1 0 -1 -1 -1 -3 -1 -1 -1 0 -13 -1 -1), except step 19 = 0, step 29 = -1, step 31 = 12" },
        { true, 32, "repeat (0 -9 -16 16 16 -16 -9 0)" },
        { true, 33, "repeat (0 -6 6 12 0 -6 6 24 0 -6 6 -24 0 -6 6 12)" },
        { true, 34, "repeat (12 0 24 12 -12 0 -24 -12)" },
    };
}
} // namespace

TEST (LanePresetShapes, EveryShapeOfBothPolaritiesMatchesItsDescription)
{
    const auto cases = describedShapes();
    // 35 shapes of each polarity; a dropped or added row changes the count.
    ASSERT_EQ (cases.size(), 70u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.bipolar ? "bipolar shape " : "unipolar shape ") + num (c.shape) + ": " + c.values);
        // Bipolar whole numbers are 24ths, unipolar ones 101sts.
        const auto expected = rebuild (c.values, c.bipolar ? 24 : 101);
        ASSERT_EQ (expected.size(), 32u);

        const auto& table = c.bipolar ? bipolarLanePresetShapes : lanePresetShapes;
        // at() throws when the table holds fewer shapes than the row expects.
        const auto& shape = table.at ((size_t)c.shape);
        // Compared by address, so the accessor must hand back the table's own entry, not an equal
        // copy.
        EXPECT_EQ (&quarn::getLanePresetShape (c.shape, c.bipolar), &shape);

        for (size_t step = 0; step < 32; ++step)
        {
            EXPECT_EQ (shape[step], expected[step]) << "step " << step;

            // Written with six significant digits (as lane texts and XML write
            // step values), every value reads back as the same float.
            EXPECT_EQ (readFloat (sixDigits (shape[step])), shape[step]) << "step " << step;

            // Bipolar values lie in -1..1; unipolar ones in 0..1, but for the
            // two dips of unipolar shape 10.
            EXPECT_LE (shape[step], 1.0f);
            EXPECT_GE (shape[step], c.bipolar || c.shape == 10 ? -1.0f : 0.0f);
        }
    }

    // Values named in the description of the tables.
    EXPECT_EQ (sixDigits (bipolarLanePresetShapes[1][0]), "0.0416667");
    // "50" of shape 4's group is 50 / 101 = 0.4950495..., six digits 0.49505; bipolar shape 1 step
    // 0 is 1 / 24.
    EXPECT_EQ (sixDigits (lanePresetShapes[4][1]), "0.49505");
    EXPECT_EQ (sixDigits (lanePresetShapes[15][0]), "0.990099"); // "100" is 100/101
    // Steps 3, 11, 19 and 27 of shape 10 are its group's -21 (-21 / 101); steps 7, 15 and 23 its
    // -49.
    for (size_t step : { 3u, 11u, 19u, 27u })
        EXPECT_EQ (sixDigits (lanePresetShapes[10][step]), "-0.207921");
    for (size_t step : { 7u, 15u, 23u })
        EXPECT_EQ (sixDigits (lanePresetShapes[10][step]), "-0.485149");
    // The exception step 31 = 0 replaces the group's -49, so the last step is exactly zero.
    EXPECT_EQ (lanePresetShapes[10][31], 0.0f);
}
