#pragma once

#include <QtGlobal>
#include <cstddef>
#include <vector>

// What the rows of one pixel column of a chart come to.
struct ColumnValues
{
    bool any = false;      // whether any row in it has a value
    bool unbroken = false; // whether every row from `first` to `last` has one
    std::size_t first = 0; // the first and the last row with a value
    std::size_t last = 0;
    float min = 0;
    float max = 0;
};

// What a range of one channel's values comes to.
struct ValueStats
{
    std::size_t count = 0;
    double mean = 0;
    double deviation = 0; // population standard deviation
};

// The values of one temperature channel in row order, NaN where a row has none (a gap, or the
// transmitter's error value), with block summaries so that the minimum and maximum of any range
// and its mean and deviation come without walking every value: a chart of a day of readings a
// second asks for them per pixel column at every repaint.
class ChannelValues
{
public:
    void append(float value);
    void clear();
    std::size_t size() const { return m_values.size(); }
    float at(std::size_t row) const { return m_values[row]; }
    static bool isValue(float value) { return value == value; }

    // The smallest and largest value in rows [from, to); false when none of them has a value.
    bool range(std::size_t from, std::size_t to, float &min, float &max) const;
    ValueStats stats(std::size_t from, std::size_t to) const;
    // The rows [from, to) as a column of a chart shows them.
    ColumnValues column(std::size_t from, std::size_t to) const;
    // How many rows in [from, to) have a value.
    std::size_t count(std::size_t from, std::size_t to) const;
    // The first row in [from, to) with a value, or `to`.
    std::size_t firstValue(std::size_t from, std::size_t to) const;
    // The last row in [from, to) with a value, or `to`.
    std::size_t lastValue(std::size_t from, std::size_t to) const;

private:
    static constexpr std::size_t Block = 64;
    static constexpr int Levels = 3; // blocks of 64, 4096 and 262144 rows

    struct Summary
    {
        float min;
        float max;
    };
    struct Sums
    {
        double count = 0;
        double sum = 0;
        double squares = 0;

        // A value, less the offset.
        void add(double shifted)
        {
            count += 1;
            sum += shifted;
            squares += shifted * shifted;
        }
    };

    void summarise(int level);
    void rangeAt(int level, std::size_t from, std::size_t to, float &min, float &max) const;
    Sums sumsOf(std::size_t from, std::size_t to) const;

    std::vector<float> m_values;
    // m_summaries[k][j] covers rows [j * 64^(k+1), (j+1) * 64^(k+1)), complete blocks only.
    std::vector<Summary> m_summaries[Levels];
    // m_prefix[j]: the sums of the rows before block j of 64; sums of the values less the first
    // one keep their precision over a long run of similar temperatures.
    std::vector<Sums> m_prefix{Sums{}};
    bool m_hasOffset = false;
    double m_offset = 0;
};
