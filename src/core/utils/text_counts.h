/*
 * Lets a running total gain or lose one text's counts, with both fields moving together.
 */
#pragma once

// The word and punctuation counts of one text.
struct TextCounts {
    int words = 0;
    int tokens = 0;

    TextCounts &operator+=(TextCounts other)
    {
        words += other.words;
        tokens += other.tokens;
        return *this;
    }
    // Nothing stops at zero: 3 words less 5 leaves -2.
    TextCounts &operator-=(TextCounts other)
    {
        words -= other.words;
        tokens -= other.tokens;
        return *this;
    }
    friend bool operator==(TextCounts, TextCounts) = default;
};
