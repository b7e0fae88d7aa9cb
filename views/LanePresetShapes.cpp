/*
 * Builds two tables of 32-step shapes, one for unipolar lanes and one for bipolar lanes, filling
 * indices 0..34 of each, all during constant evaluation. Each shape is written as a ShapeBuilder
 * chain. Listed values or one repeated group fill the steps, then single steps may be replaced.
 * Each entry becomes a float as it is placed. Whole numbers count table units, 1/101 for unipolar
 * and 1/24 for bipolar, and are rounded by sixSignificantDigits. Float literals pass through
 * unchanged. getLanePresetShape clamps the index and picks the table by polarity.
 */
#include "views/LanePresetShapes.h"

#include <cstddef>
#include <initializer_list>

namespace quarn
{

namespace
{

/** n / d rounded to six significant digits, as the nearest float to that
    decimal: the six digits and the power of ten are both exact in a float, so
    one correctly rounded division gives the same float as reading the decimal
    text. Holds for |n / d| below 10. */
constexpr float sixSignificantDigits (long long numerator, long long denominator)
{
    // Zero needs no scaling, and the loop below could never end for it, since 0 * scale never
    // reaches its bound.
    if (numerator == 0)
        return 0.0f;

    // Works on the magnitude so the rounding below is symmetric; the sign goes back on at the end.
    const bool negative = numerator < 0;
    const long long n = negative ? -numerator : numerator;

    long long scale = 1;
    // Grows scale by tens until the quotient n * scale / denominator reaches 100000, giving six
    // digits before rounding. For 76 / 101, 76 * 100000 = 7,600,000 is still below 10,100,000, so
    // scale ends at 1,000,000.
    while (n * scale < 100000 * denominator)
        scale *= 10;

    // Adding denominator to twice the numerator, then dividing by twice the denominator, is
    // floor(x + 0.5). 76,000,000 / 101 = 752475.247 gives 752475, so the result is 0.752475.
    const long long digits = (2 * n * scale + denominator) / (2 * denominator); // half away from zero
    const float value = (float)digits / (float)scale;
    return negative ? -value : value;
}

/** One value as a shape lists it: a whole number counts units of the table
    (1/101 for unipolar shapes, 1/24 for bipolar ones) and is stored rounded to
    six significant digits; a float is stored as written. */
class Value
{
public:
    // Denominator 0 defers to the builder's unit. So 76 in a unipolar shape resolves to 76 / 101,
    // and 12 in a bipolar shape resolves to 12 / 24 = 0.5.
    constexpr Value (int units) : numerator (units), denominator (0) {}
    // Literals such as 1.0f pick this overload and stay exactly 1, while the whole number 100
    // resolves to 100 / 101 ≈ 0.990099.
    constexpr Value (float written) : numerator (0), denominator (0), literal (written), isLiteral (true) {}

    /** An exact fraction, stored rounded to six significant digits. */
    static constexpr Value fraction (int n, int d)
    {
        // Uses the unit form with an explicit denominator, so resolve ignores the table's unit:
        // fraction(25, 100) gives 0.25 even in a unipolar shape.
        Value v (n);
        v.denominator = d;
        return v;
    }

    constexpr float resolve (int unitDenominator) const
    {
        if (isLiteral)
            return literal;
        return sixSignificantDigits (numerator, denominator != 0 ? denominator : unitDenominator);
    }

private:
    int numerator;
    int denominator; // 0: the table's unit
    float literal = 0.0f;
    bool isLiteral = false;
};

/** Builds one shape of 32 steps: listed values appended in order, a group
    repeated over all 32 steps from step 0, then single steps replaced. A shape
    that does not come to exactly 32 steps fails to compile. */
class ShapeBuilder
{
public:
    constexpr explicit ShapeBuilder (int unitDenominator) : unit (unitDenominator) {}

    // The fold wraps each argument in a Value from left to right, so int and float arguments can
    // be mixed in one call.
    template <typename... Values>
    constexpr ShapeBuilder& then (Values... values)
    {
        (append (Value (values)), ...);
        return *this;
    }

    constexpr ShapeBuilder& times (int repeats, Value v)
    {
        for (int i = 0; i < repeats; ++i)
            append (v);
        return *this;
    }

    template <typename... Values>
    constexpr ShapeBuilder& repeat (Values... values)
    {
        const Value group[] = { Value (values)... };
        const int size = (int)sizeof...(values);
        // A group's entries are picked by count % size, which lines up only when the group starts
        // at step 0.
        if (count != 0)
            throw "a repeated group starts at step 0";
        // Fills to step 31 even when size does not divide 32. A group of six gives 5 × 6 + 2, so
        // steps 30 and 31 take the group's first two entries.
        while (count < lanePresetShapeSteps)
            append (group[count % size]);
        return *this;
    }

    constexpr ShapeBuilder& except (int step, Value v)
    {
        // Only allowed once all 32 steps are placed, so no later append can overwrite an
        // exception. It may be chained several times.
        if (count != lanePresetShapeSteps || step < 0 || step >= lanePresetShapeSteps)
            throw "an exception replaces a step of a full shape";
        shape[(size_t)step] = v.resolve (unit);
        return *this;
    }

    constexpr LanePresetShape build() const
    {
        if (count != lanePresetShapeSteps)
            throw "a shape has 32 steps";
        return shape;
    }

private:
    constexpr void append (Value v)
    {
        if (count >= lanePresetShapeSteps)
            throw "a shape has 32 steps";
        shape[(size_t)count++] = v.resolve (unit);
    }

    int unit;
    int count = 0;
    LanePresetShape shape{};
};

// With these units, bipolar 24 resolves to exactly 1 and -24 to exactly -1, while unipolar 101
// would be needed for 1.
constexpr ShapeBuilder unipolar() { return ShapeBuilder (101); }
constexpr ShapeBuilder bipolar() { return ShapeBuilder (24); }

constexpr LanePresetShapeTable makeUnipolarShapes()
{
    LanePresetShapeTable t{};

    t[0] = unipolar().repeat (1.0f, 0, 0, 0).build();
    t[1] = unipolar().repeat (0.75f, 0.5f, 0.5f, 0.5f).build();
    {
        auto s = unipolar();
        // Four blocks of eight make 32 steps. The first two blocks are identical, and the last two
        // differ only in their middle values.
        for (int i = 0; i < 2; ++i)
            s.then (0.0833333f, 0.375f, 0.667535f, 1.0f, 1.0f, 0.667535f, 0.375f, 0.0833333f);
        s.then (0.0833333f, 0.375f, 0.669144f, 1.0f, 1.0f, 0.667734f, 0.375f, 0.0833333f);
        s.then (0.0833333f, 0.375f, 0.665726f, 1.0f, 1.0f, 0.667137f, 0.375f, 0.0833333f);
        t[2] = s.build();
    }
    t[3] = unipolar().repeat (0.75f, 0.5f).build();
    // Steps follow 75, 50, 25, 50 units (75 / 101 ...). Step 16, which the group sets to 75, is
    // raised to 76.
    t[4] = unipolar().repeat (75, 50, 25, 50).except (16, 76).build();
    t[5] = unipolar().repeat (0, 0.75f).build();
    t[6] = unipolar().repeat (0.25f, 0.5f, 0.75f, 0.5f).build();
    t[7] = unipolar().repeat (0.75f, 0, 0.5f, 0).build();
    t[8] = unipolar()
               .then (1.0f, 0, 1.0f, 0, 75, 0, 75, 75, 50, 0, 50, 0, 25, 0, 25, 25)
               .then (25, 0, 25, 0, 51, 0, 51, 51, 76, 0, 76, 0, 1.0f, 0, 1.0f, 1.0f)
               .build();
    t[9] = unipolar().repeat (0.25f, 0.4166f, 0.5833f, 0.75f).build();
    // Negative units resolve below 0, so -21 gives -21 / 101. Step 31, the group's -49, is set to
    // 0.
    t[10] = unipolar().repeat (50, 25, 50, -21, 30, 50, 25, -49).except (31, 0).build();
    t[11] = unipolar().repeat (0, 75, 50, 50).build();
    t[12] = unipolar()
                .then (0.1f, 0.1f, 0.2f, 0.1f, 0.2f, 0.2f, 0.3f, 0.2f, 0.3f, 0.3f, 0.4f, 0.3f, 0.4f, 0.4f, 0.5f, 0.4f)
                .then (0.5f, 0.5f, 0.6f, 0.5f, 0.6f, 0.6f, 0.7f, 0.6f, 0.8f, 0.8f, 0.9f, 0.8f, 0.9f, 0.9f, 1.0f, 0.9f)
                .build();
    t[13] = unipolar().repeat (91, 61, 31, 0, 90, 31, 61, 91).build();
    t[14] = unipolar()
                .then (79, 79, 79, 89, 70, 70, 70, 79, 59, 59, 59, 69, 50, 50, 50, 59)
                .then (40, 40, 40, 50, 30, 30, 30, 40, 20, 20, 20, 30, 10, 10, 10, 20)
                .build();
    // Step 0, the group's 1.0f, becomes 100 units (0.990099). Step 19, the group's 25, becomes 24.
    t[15] = unipolar().repeat (1.0f, 75, 50, 25).except (0, 100).except (19, 24).build();
    t[16] = unipolar()
                .then (20, 0, 25, 0, 30, 0, 35, 0, 40, 0, 45, 0, 50, 0, 55, 55)
                .then (60, 0, 65, 0, 70, 0, 75, 0, 80, 0, 85, 0, 90, 0, 95, 95)
                .build();
    t[17] = unipolar()
                .then (1.0f, 0, 91, 1.0f, 85, 0, 78, 1.0f, 72, 0, 66, 1.0f, 59, 0, 52, 1.0f)
                .then (46, 0, 41, 1.0f, 34, 0, 28, 1.0f, 22, 0, 15, 1.0f, 9, 0, 2, 1.0f)
                .build();
    t[18] = unipolar().repeat (1.0f, 0, 51, 76, 1.0f, 0, 51, 51).build();
    {
        // Ramps (0, a, a + 0.2, a + 0.4) for a = 0.2, 0.25, ... 0.55, in hundredths.
        auto s = unipolar();
        // a = 20, 25, ... 55 gives eight groups of four, 32 steps in all. fraction uses hundredths
        // rather than the unit 101.
        for (int a = 20; a <= 55; a += 5)
            s.then (0, Value::fraction (a, 100), Value::fraction (a + 20, 100), Value::fraction (a + 40, 100));
        t[19] = s.build();
    }
    t[20] = unipolar()
                .then (1.0f, 5, 1.0f, 15, 1.0f, 24, 1.0f, 35, 1.0f, 44, 1.0f, 51, 1.0f, 61, 1.0f, 68)
                .then (1.0f, 75, 1.0f, 82, 1.0f, 87, 1.0f, 92, 1.0f, 96, 1.0f, 98, 1.0f, 100, 1.0f, 1.0f)
                .build();
    {
        constexpr float curve[] = { 0.001205f, 0.010823f, 0.029969f, 0.058456f, 0.096011f, 0.142271f,
                                    0.196792f, 0.259049f, 0.328441f, 0.404301f, 0.485897f, 0.572445f,
                                    0.66311f,  0.75702f,  0.853269f, 0.950933f };
        auto s = unipolar();
        // Each of the 16 curve values follows a 0, so the odd steps carry the curve.
        for (float v : curve)
            s.then (0, v);
        t[21] = s.build();
    }
    t[22] =
        unipolar().repeat (1.0f, 1.0f, 1.0f, 5, 1.0f, 1.0f, 1.0f, 5, 1.0f, 1.0f, 1.0f, 1.0f, 5, 1.0f, 1.0f, 5).build();
    t[23] = unipolar().repeat (1.0f, 23, 1.0f, 1.0f, 23, 23).build();
    t[24] = unipolar()
                .repeat (25, 50, 1.0f, 1.0f, 25, 50, 50, 1.0f, 25, 50, 1.0f, 1.0f, 25, 50, 50, 25)
                .except (29, 0.493689f)
                .except (30, 0.493689f)
                .except (31, 0.259205f)
                .build();
    t[25] = unipolar()
                .then (7, 7, 7, 8, 8, 9, 9, 9, 10, 10, 11, 11, 11, 12, 12, 13)
                .then (13, 14, 14, 14, 15, 15, 17, 21, 24, 34, 45, 57, 68, 79, 90, 1.0f)
                .build();
    // The leading 100 gives step 0 the value 0.990099. Step 16, which the group also starts with
    // 100, is set to the literal 1.0f.
    t[26] = unipolar().repeat (100, 8, 8, 8, 1.0f, 8, 8, 8, 8, 1.0f, 8, 8, 1.0f, 8, 8, 8).except (16, 1.0f).build();
    // Three runs of eight plus eight listed values make 32 steps.
    t[27] = unipolar().times (8, 25).times (8, 76).times (8, 51).then (19, 30, 42, 51, 65, 78, 90, 1.0f).build();
    t[28] = unipolar()
                .then (1.0f, 5, 1.0f, 10, 1.0f, 1.0f, 1.0f, 20, 1.0f, 25, 1.0f, 30, 1.0f, 35, 1.0f, 40)
                .then (1.0f, 45, 1.0f, 50, 1.0f, 1.0f, 1.0f, 60, 1.0f, 65, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 80)
                .build();
    t[29] = unipolar().repeat (11, 11, 11, 56, 11, 11, 56, 11, 56, 11, 11, 56, 11, 11, 11, 56).build();
    t[30] = unipolar()
                .repeat (11, 31, 31, 31, 31, 11, 31, 31, 31, 11, 31, 11, 11, 31, 11, 31)
                .except (28, 31)
                .except (31, 11)
                .build();
    t[31] = unipolar().repeat (90, 90, 90, 90, 70, 70, 70, 70, 50, 50, 50, 50, 70, 70, 70, 70).build();
    t[32] = unipolar().repeat (1.0f, 90, 80, 70, 60, 50, 40, 30).build();
    t[33] = unipolar().repeat (61, 51, 41, 31, 21, 31, 41, 51).build();
    t[34] = unipolar()
                .then (21, 21, 36, 36, 36, 50, 50, 50, 35, 35, 35, 50, 50, 50, 36, 36)
                .then (19, 19, 36, 36, 36, 51, 51, 51, 35, 35, 35, 50, 50, 50, 35, 35)
                .build();
    return t;
}

constexpr LanePresetShapeTable makeBipolarShapes()
{
    LanePresetShapeTable t{};

    // ±24 units resolve to exactly ±1, which the static_assert below checks at step 1.
    t[0] = bipolar().repeat (24, -24).build();
    t[1] = bipolar().repeat (1, 9, 16, -12, 24, 16, 9, 1).build();
    {
        auto s = bipolar();
        // Heights 24, 20, 16 and 12 each give four steps at +height, then four at -height.
        for (int height = 24; height >= 12; height -= 4)
            s.then (height, height, height, height, -height, -height, -height, -height);
        t[2] = s.build();
    }
    t[3] = bipolar()
               .then (0, -7, -12, -16, 0, 3, 12, 19, -1, -7, -13, -19, 1, 9, 16, 24)
               .then (-1, -9, -16, -22, 1, 9, 16, 22, -1, -9, -16, -4, 1, 7, 15, 22)
               .build();
    {
        auto s = bipolar();
        // j = 0..7 gives eight groups of four; j = 2 gives -22, -10, 10, 22 in 24ths.
        for (int j = 0; j <= 7; ++j)
            s.then (-(24 - j), -(12 - j), 12 - j, 24 - j);
        t[4] = s.build();
    }
    {
        constexpr int abc[4][3] = { { 1, 3, 4 }, { 1, 4, 6 }, { 3, 6, 9 }, { 4, 7, 12 } };
        auto s = bipolar();
        // Each row gives 0, three negatives, 0 and three positives: 4 × 8 = 32 steps.
        for (const auto& g : abc)
            s.then (0, -g[0], -g[1], -g[2], 0, g[0], g[1], g[2]);
        t[5] = s.build();
    }
    t[6] = bipolar().repeat (24, -24, -24, 24, -24, 24, 24, -24).build();
    t[7] = bipolar()
               .then (0, 0, 24, 10, 0, -10, -24, 0, 0, 24, 10, 0, -10, -24, 0, 0)
               .then (0, 0, 10, 24, 0, 0, -10, 24, 0, 10, 0, -24, 0, 10, -10, -24)
               .build();
    t[8] = bipolar().repeat (-24, 0, 0, 24, -24, 0, 12, 24, 24, 0, 0, -24, 24, 0, -12, -24).build();
    {
        constexpr int ramp[] = { 0, 1, 1, 3, 4, 4, 6, 7, 7, 9, 10, 10, 12, 13, 13, 15 };
        auto s = bipolar();
        for (int v : ramp)
            s.then (v);
        for (int v : ramp)
            s.then (-v);
        t[9] = s.build();
    }
    {
        auto s = bipolar();
        for (int k = 1; k <= 16; ++k)
            s.then (k, -k);
        t[10] = s.build();
    }
    t[11] = bipolar().repeat (0, 1, 4, -4, 0, -1, -4, 4).build();
    t[12] = bipolar().repeat (24, 16, 7, 0, -24, -16, -7, 0).build();
    {
        auto s = bipolar();
        for (int a : { 4, 7, 16, 24 })
            for (int i = 0; i < 4; ++i)
                s.then (-a, a);
        t[13] = s.build();
    }
    {
        auto s = bipolar();
        // Each block is -j followed by seven steps of j + 1. j = 0 gives 0 and then seven of 1/24,
        // and four blocks of eight fill the shape.
        for (int j = 0; j <= 3; ++j)
            s.then (-j).times (7, j + 1);
        t[14] = s.build();
    }
    t[15] = bipolar()
                .then (0, 1, 4, 6, 0, -1, -4, -6, 0, 3, 6, 9, 0, -4, -6, -9)
                .then (0, 6, 9, 13, 0, -6, -9, -12, 0, 7, 12, 16, 0, -7, -12, -16)
                .build();
    t[16] = bipolar().repeat (12, -7, 7, 12, 0, 7, -7, 0, -12, -7, 12, -7, 7, 12, 0, 7).build();
    t[17] = bipolar()
                .then (12, 12, 12, 12, 0, 0, 12, 0, -12, -12, -12, -12, 0, 0, 12, 0)
                .then (24, 24, 24, 24, -12, -12, 24, -12, -24, -24, -24, -24, 12, 12, 24, 12)
                .build();
    t[18] = bipolar()
                .then (24, 18, 18, 12, 12, 6, 6, 0, 0, -6, -6, -12, -12, -18, -18, -24)
                .then (-24, -18, -18, -12, -12, -6, -6, 0, 0, 6, 6, 12, 12, 18, 18, 24)
                .build();
    {
        auto s = bipolar();
        for (int x : { 0, -2, -5, -9, -12, -14, -17, -21 })
            s.then (x, 7, 15, 24);
        t[19] = s.build();
    }
    t[20] = bipolar().repeat (0, 12, -12, 0, 0, 0, 24, -24).build();
    t[21] = bipolar().repeat (2, 7, 15, 21, -2, -7, -15, -21, 0, 0, 0, 0, 0, 0, 0, 0).build();
    t[22] = bipolar().repeat (2, 7, 15, 21, 21, 15, 7, 2, -2, -7, -15, -21, -21, -15, -7, -2).build();
    {
        auto s = bipolar();
        for (int a = 14; a >= 0; a -= 2)
            s.then (-a, -a, a, a);
        t[23] = s.build();
    }
    {
        auto s = bipolar();
        // Ten triples make 30 steps, and the trailing -14, -2 complete 32.
        for (int j = 0; j <= 9; ++j)
            s.then (-(24 - j), -(12 - j), -(12 - j));
        t[24] = s.then (-14, -2).build();
    }
    t[25] = bipolar()
                .then (-2, 0, -3, -5, 0, -4, -6, 0, -5, -7, 0, -6, -8, 0, -7, -9)
                .then (0, -8, -10, 0, -9, -11, 0, -10, -12, 0, -11, -13, 0, -12, -14, 0)
                .build();
    {
        auto s = bipolar();
        for (int a : { -24, -20, -16, -12, 12, 16, 20, 24 })
            s.then (0, a, a, 0);
        t[26] = s.build();
    }
    {
        auto s = bipolar();
        for (int a : { 24, 20, 16, 12, -24, -20, -16, -12 })
            s.then (0, a, -a, 0);
        t[27] = s.build();
    }
    t[28] = bipolar().repeat (-2, -2, -15, -21, -21, -15, -2, -2, 2, 2, 15, 21, 21, 15, 2, 2).build();
    t[29] = bipolar()
                .then (0, 1, 0, 0, 0, 0, 1, 4, 0, 0, 0, 1, 0, 0, 0, 0)
                .then (0, 0, 1, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, 1, 0, 7)
                .build();
    t[30] = bipolar()
                .then (0, 0, 4, 0, 12, 0, -4, 0, -12, 0, -4, 0, 4, 0, 12, 0)
                .then (0, -4, 0, 0, 0, -12, 0, -4, 0, 0, 12, 0, 0, 4, 0, -24)
                .build();
    t[31] = bipolar()
                .repeat (0, -1, -1, -1, 0, -1, -1, -1, -3, -1, -1, -1, 0, -13, -1, -1)
                .except (19, 0)
                .except (29, -1)
                .except (31, 12)
                .build();
    t[32] = bipolar().repeat (0, -9, -16, 16, 16, -16, -9, 0).build();
    t[33] = bipolar().repeat (0, -6, 6, 12, 0, -6, 6, 24, 0, -6, 6, -24, 0, -6, 6, 12).build();
    t[34] = bipolar().repeat (12, 0, 24, 12, -12, 0, -24, -12).build();
    return t;
}

// Being constexpr, both tables must be built during compilation. Any throw reached in a builder is
// not a constant expression, so a malformed shape stops the build here.
constexpr LanePresetShapeTable unipolarShapes = makeUnipolarShapes();
constexpr LanePresetShapeTable bipolarShapes = makeBipolarShapes();

// Checks one entry of each table: a unipolar literal 1.0f and a bipolar -24 units.
static_assert (unipolarShapes[0][0] == 1.0f && bipolarShapes[0][1] == -1.0f, "the shapes are built at compile time");

} // namespace

// The exported tables are initialised from the compile-time ones.
const LanePresetShapeTable lanePresetShapes = unipolarShapes;
const LanePresetShapeTable bipolarLanePresetShapes = bipolarShapes;

const LanePresetShape& getLanePresetShape (int index, bool bipolar) noexcept
{
    // Out-of-range indices clamp to the nearest end: -5 gives 0, and 40 gives numLanePresetShapes
    // - 1.
    const auto i = (size_t)(index < 0 ? 0 : (index >= numLanePresetShapes ? numLanePresetShapes - 1 : index));
    return bipolar ? bipolarLanePresetShapes[i] : lanePresetShapes[i];
}

} // namespace quarn
