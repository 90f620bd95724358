/*
 * Stores one channel's readings by row and answers minimum, maximum, count, mean and deviation for
 * half-open row ranges. append() extends the raw values, and each 64th one also completes a block:
 * a prefix entry for the sums and a minimum and maximum that summarise() carries up to larger
 * blocks. Queries combine whole blocks from these with single rows at the ragged ends, and rows
 * after the last complete block are read raw, so nothing has to be flushed first. A NaN keeps its
 * row but enters no figure. The offset, the prefix sums and the summaries belong together and are
 * reset together by clear().
 */
#include "channelvalues.h"

#include <cmath>
#include <limits>

namespace {

// Starting values that any real value replaces. A range or block without a value keeps min above
// max, and that is how range(), firstValue() and lastValue() recognise it.
constexpr float NoMin = std::numeric_limits<float>::infinity();
constexpr float NoMax = -std::numeric_limits<float>::infinity();

} // namespace

void ChannelValues::append(float value)
{
    m_values.push_back(value);
    // The first value stays the offset until clear(), because every prefix entry is relative to
    // it. Blocks completed before it hold no values, so their sums of zero stay right.
    if (isValue(value) && !m_hasOffset) {
        m_hasOffset = true;
        m_offset = value;
    }
    if (m_values.size() % Block == 0) {
        // Prefix entries are cumulative: the new one is the previous total plus the 64 rows just
        // completed.
        Sums sums = m_prefix.back();
        for (std::size_t row = m_values.size() - Block; row < m_values.size(); ++row) {
            if (isValue(m_values[row]))
                sums.add(m_values[row] - m_offset);
        }
        m_prefix.push_back(sums);
        summarise(0);
    }
}

void ChannelValues::summarise(int level)
{
    // The block just completed at `level`, from the level below it.
    Summary summary{NoMin, NoMax};
    if (level == 0) {
        for (std::size_t row = m_values.size() - Block; row < m_values.size(); ++row) {
            const float value = m_values[row];
            if (!isValue(value))
                continue;
            summary.min = std::min(summary.min, value);
            summary.max = std::max(summary.max, value);
        }
    } else {
        // The last 64 entries below are exactly the ones not yet summarised, as this runs each
        // time their number reaches a multiple of 64.
        const std::vector<Summary> &below = m_summaries[level - 1];
        for (std::size_t j = below.size() - Block; j < below.size(); ++j) {
            summary.min = std::min(summary.min, below[j].min);
            summary.max = std::max(summary.max, below[j].max);
        }
    }
    m_summaries[level].push_back(summary);
    // Row 4096 completes the 64th block of level 0, so the same append() also adds the first block
    // of level 1.
    if (level + 1 < Levels && m_summaries[level].size() % Block == 0)
        summarise(level + 1);
}

void ChannelValues::clear()
{
    m_values.clear();
    for (std::vector<Summary> &summaries : m_summaries)
        summaries.clear();
    // The zero entry stands for the rows before block 0. append() needs it for back(), and
    // sumsOf() for ranges that start at row 0.
    m_prefix.assign(1, Sums{});
    m_hasOffset = false;
    m_offset = 0;
}

// Widens min and max, which the caller must have set beforehand, and climbs a level for the middle
// part as long as a whole larger block fits.
void ChannelValues::rangeAt(int level, std::size_t from, std::size_t to, float &min,
                            float &max) const
{
    // `from` and `to` count items of `level`: rows at -1, blocks of 64^(level+1) above.
    const auto take = [&](std::size_t i) {
        if (level < 0) {
            const float value = m_values[i];
            if (isValue(value)) {
                min = std::min(min, value);
                max = std::max(max, value);
            }
        } else {
            min = std::min(min, m_summaries[level][i].min);
            max = std::max(max, m_summaries[level][i].max);
        }
    };
    // The start rounds up and the end down, so only complete blocks are taken from above. Rows 100
    // to 300 give blocks 2 and 3 (rows 128 to 255), with 100 to 127 and 256 to 299 taken singly.
    const std::size_t upFrom = (from + Block - 1) / Block;
    const std::size_t upTo = to / Block;
    if (level + 1 >= Levels || upFrom >= upTo) {
        for (std::size_t i = from; i < to; ++i)
            take(i);
        return;
    }
    for (std::size_t i = from; i < upFrom * Block; ++i)
        take(i);
    rangeAt(level + 1, upFrom, upTo, min, max);
    for (std::size_t i = upTo * Block; i < to; ++i)
        take(i);
}

bool ChannelValues::range(std::size_t from, std::size_t to, float &min, float &max) const
{
    min = NoMin;
    max = NoMax;
    if (from < to)
        rangeAt(-1, from, std::min(to, m_values.size()), min, max);
    return min <= max;
}

// Does not clamp: `to` must not exceed the number of rows, which stats() and count() see to.
ChannelValues::Sums ChannelValues::sumsOf(std::size_t from, std::size_t to) const
{
    Sums sums;
    const auto add = [&](std::size_t row) {
        if (isValue(m_values[row]))
            sums.add(m_values[row] - m_offset);
    };
    const std::size_t firstBlock = (from + Block - 1) / Block;
    const std::size_t endBlock = to / Block;
    if (firstBlock >= endBlock) {
        for (std::size_t row = from; row < to; ++row)
            add(row);
        return sums;
    }
    for (std::size_t row = from; row < firstBlock * Block; ++row)
        add(row);
    // The difference of two cumulative entries is the sum of the blocks between them: entry 4 less
    // entry 2 leaves blocks 2 and 3.
    sums.count += m_prefix[endBlock].count - m_prefix[firstBlock].count;
    sums.sum += m_prefix[endBlock].sum - m_prefix[firstBlock].sum;
    sums.squares += m_prefix[endBlock].squares - m_prefix[firstBlock].squares;
    for (std::size_t row = endBlock * Block; row < to; ++row)
        add(row);
    return sums;
}

ValueStats ChannelValues::stats(std::size_t from, std::size_t to) const
{
    to = std::min(to, m_values.size());
    if (from >= to)
        return {};
    const Sums sums = sumsOf(from, to);
    ValueStats stats;
    // The count is kept as a double, so adding a half before the cut rounds it to the nearest
    // whole number.
    stats.count = std::size_t(sums.count + 0.5);
    if (stats.count == 0)
        return stats;
    const double mean = sums.sum / sums.count;
    stats.mean = mean + m_offset;
    // Shifting all values leaves the deviation unchanged. For 20 and 22 with offset 20 the sums
    // are 2 and 4, the shifted mean 1, and the deviation sqrt(2 - 1) = 1. Rounding can bring the
    // difference just below zero, where the root would be NaN.
    stats.deviation = std::sqrt(std::max(0.0, sums.squares / sums.count - mean * mean));
    return stats;
}

ColumnValues ChannelValues::column(std::size_t from, std::size_t to) const
{
    ColumnValues column;
    to = std::min(to, m_values.size());
    if (from >= to)
        return column;
    // A column of a few blocks is walked once; a wider one (a view of many days) uses the
    // summaries.
    if (to - from <= 4 * Block) {
        float min = NoMin;
        float max = NoMax;
        // Until a value turns up, `to` means none found, as no row in the range can equal it.
        std::size_t first = to;
        std::size_t last = to;
        std::size_t valued = 0;
        for (std::size_t row = from; row < to; ++row) {
            const float value = m_values[row];
            if (!isValue(value))
                continue;
            if (first == to)
                first = row;
            last = row;
            ++valued;
            min = std::min(min, value);
            max = std::max(max, value);
        }
        if (first == to)
            return column;
        // Only holes between the first and last value break the column: values in rows 3, 4 and 6
        // are three in a span of four.
        column = ColumnValues{true, valued == last + 1 - first, first, last, min, max};
        return column;
    }
    // When this fails, min and max are left at the infinities, so a caller has to look at `any`
    // first.
    if (!range(from, to, column.min, column.max))
        return column;
    column.any = true;
    column.first = firstValue(from, to);
    column.last = lastValue(from, to);
    column.unbroken = count(column.first, column.last + 1) == column.last + 1 - column.first;
    return column;
}

std::size_t ChannelValues::count(std::size_t from, std::size_t to) const
{
    to = std::min(to, m_values.size());
    return from < to ? std::size_t(sumsOf(from, to).count + 0.5) : 0;
}

std::size_t ChannelValues::firstValue(std::size_t from, std::size_t to) const
{
    to = std::min(to, m_values.size());
    std::size_t row = from;
    while (row < to) {
        // A whole block without a value is passed in one step: a long gap costs little.
        if (row % Block == 0 && row / Block < m_summaries[0].size() && row + Block <= to &&
            m_summaries[0][row / Block].min > m_summaries[0][row / Block].max) {
            row += Block;
            continue;
        }
        if (isValue(m_values[row]))
            return row;
        ++row;
    }
    return to;
}

std::size_t ChannelValues::lastValue(std::size_t from, std::size_t to) const
{
    const std::size_t end = std::min(to, m_values.size());
    std::size_t row = end;
    while (row > from) {
        // Here `row` is one past the next row to look at, so the block that ends at it is row /
        // Block - 1. It is skipped only if it lies wholly within the range.
        if (row % Block == 0 && row >= from + Block &&
            m_summaries[0][row / Block - 1].min > m_summaries[0][row / Block - 1].max) {
            row -= Block;
            continue;
        }
        --row;
        if (isValue(m_values[row]))
            return row;
    }
    return to;
}
