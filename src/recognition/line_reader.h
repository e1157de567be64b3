#pragma once
// The port through which the recognition policy reads lines: a reader holds the lines of one
// prepared crop and reads any of them (or a piece of one) with any model set, many at once where
// it can.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillet {

struct WordReading {
    std::string text;
    float confidence = 0;  // 0..100
    // Horizontal extent in the crop's columns, to tell where a word sits.
    int left = 0;
    int right = 0;  // exclusive
    // The confidence of each of the text's characters (code points), 0..100, where the reader
    // tells them; empty where it does not.
    std::vector<float> characters = {};
    friend bool operator==(const WordReading&, const WordReading&) = default;
};

// One line read with one model set: its words in reading order (for right-to-left lines the
// logical order).
struct LineReading {
    std::vector<WordReading> words;

    // The words joined by spaces, cleaned as delivered (see cleanLineText).
    std::string text() const;
    // The mean word confidence weighted by word length; 0 without words.
    float confidence() const;
    // The least confident word's confidence; 0 without words.
    float worstWord() const;
};

// A model set: Tesseract language names joined by "+", the first the script's own ("rus+eng").
using ModelSet = std::string;

struct LineProbe {
    std::size_t line = 0;  // index into the reader's lines
    ModelSet models;
    // A piece of the line alone, between these crop columns (words a model read wrongly in the
    // whole line may read right on their own); the whole line when `right` is not past `left`.
    int left = 0;
    int right = 0;
    bool piece() const { return right > left; }
    friend bool operator==(const LineProbe&, const LineProbe&) = default;
};

class LineReader {
  public:
    virtual ~LineReader() = default;
    // Reads each probe's line with its model set, in parallel where the reader can, and
    // answers in the order of `probes`: nothing for a probe it could not read (its models do
    // not load, or the work was cancelled). The same probe twice is read once.
    virtual std::vector<std::optional<LineReading>> read(const std::vector<LineProbe>& probes) = 0;
};

}  // namespace quillet
