// t2r and r2t --column over a logger's file in blocks of lines: worker
// threads convert the blocks while the calling thread reads the input and
// writes the converted blocks in their order, so that the output and the
// reports are those of converting line by line, at the speed of two cores.
//
// What a line becomes is the block converter's business (convert_command);
// this unit only reads, hands out, orders and writes. Few blocks are under
// way at a time, which keeps the memory flat and the input read ahead of a
// failed output short; whatever is converted goes out before the reader
// waits for more input, so a slow logger's rows appear as they come.
#pragma once

#include "kelvaro/cli/lines.h"
#include "kelvaro/cli/textout.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvaro::cli {

// What converting a block of lines gives: the text to write, and the lines
// that could not be converted, each with the place of its report in the
// text.
struct TConvertedBlock {
    struct TProblem {
        std::size_t at;   // the report comes after text[0, at)
        std::size_t line; // its number within the block
        std::string text; // the field (or the line) as given
        std::string problem;
    };
    std::string text;
    std::vector<TProblem> problems;
    // The lines of the block; while it is converted, the number of the line
    // in hand, so that after a failure it names the line that failed.
    std::size_t lines = 0;
};

// Where a block stands in the input.
struct TBlockStart {
    bool startsInput = false; // its first line is the input's first
    bool insideQuote = false; // its first line continues a quoted CSV field
};

// Converts blocks of whole lines. Each worker thread has one of its own.
class TBlockConverter {
public:
    virtual ~TBlockConverter() = default;
    // Fills converted (emptied first) from block. It may throw: what it put
    // into converted before is written, then the failure ends the command,
    // with "line N: " before a TCommandError's message; anything else (a
    // worker thread's std::bad_alloc) leaves Run on the calling thread as
    // it was thrown.
    virtual void Convert(std::string_view block, TBlockStart start, TConvertedBlock &converted) = 0;
};

class TColumnConverter {
public:
    // One worker thread per converter when threads is true (fewer where the
    // system refuses one, none at all then converts on the calling thread
    // with the first converter). delimiter is --column's (kBlankRuns
    // included): for "," and ";" the reader keeps track of quoted fields
    // that run over a line's end. converters must not be empty.
    TColumnConverter(std::vector<std::unique_ptr<TBlockConverter>> converters, char delimiter,
                     bool threads);
    ~TColumnConverter();
    TColumnConverter(const TColumnConverter &) = delete;
    TColumnConverter &operator=(const TColumnConverter &) = delete;

    // Converts the whole input, writing the blocks in their order and each
    // report to err after the rows before it; stops at a failed write.
    // False when a line could not be converted. Call it once.
    bool Run(TLineReader &lines, std::ostream &err, TOutBuffer &out);

private:
    struct TSlot {
        std::string block;
        TBlockStart start;
        TConvertedBlock converted;
        std::exception_ptr error;
        bool done = false;
    };

    void Convert(TBlockConverter &converter, TSlot &slot);
    void Give(TSlot &slot);
    // Writes the oldest block given and not yet written, once converted.
    void WriteNext(std::ostream &err, TOutBuffer &out);
    void Work(TBlockConverter &converter);

    char delimiter_;
    std::vector<std::unique_ptr<TBlockConverter>> converters_;
    std::vector<TSlot> slots_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<TSlot *> queue_;
    bool closing_ = false;
    std::vector<std::thread> threads_;

    std::size_t given_ = 0;   // blocks handed to the workers
    std::size_t written_ = 0; // blocks written
    std::size_t first_ = 1;   // the input's number of the next written block's first line
    bool failed_ = false;     // a line could not be converted
};

} // namespace kelvaro::cli
