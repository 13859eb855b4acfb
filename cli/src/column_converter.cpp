#include "column_converter.h"

#include "diagnostics.h"

#include <exception>

namespace kelvaro::cli {

namespace {

// Writes a converted block whose first line is line `first` of the input,
// each report after the rows before it; stops at a failed write. True when
// the block had a line that could not be converted.
bool WriteBlock(const TConvertedBlock &converted, std::size_t first, std::ostream &err,
                TOutBuffer &out) {
    bool failed = false;
    std::size_t at = 0;
    for (const TConvertedBlock::TProblem &problem : converted.problems) {
        out.Append(std::string_view(converted.text).substr(at, problem.at - at));
        at = problem.at;
        if (out.Failed()) {
            return failed;
        }
        out.Flush(); // keeps reports in order with the rows before them
        Report(err, "line", first + problem.line - 1, problem.text, problem.problem);
        failed = true;
        if (out.Failed()) {
            return failed;
        }
    }
    out.Append(std::string_view(converted.text).substr(at));
    return failed;
}

} // namespace

TColumnConverter::TColumnConverter(std::vector<std::unique_ptr<TBlockConverter>> converters,
                                   char delimiter, bool threads)
    : delimiter_(delimiter), converters_(std::move(converters)) {
    // At most workers + 2 blocks under way: one being read, one written.
    slots_.resize(converters_.size() + 2);
    if (!threads) {
        return;
    }
    // The workers share nothing but the slots and the queue: the
    // arithmetic keeps no state, e^x and ln x of the software extended form
    // (which the window's SolveTemp takes, --window) included.
    threads_.reserve(converters_.size());
    try {
        for (const auto &converter : converters_) {
            TBlockConverter *own = converter.get();
            threads_.emplace_back([this, own] { Work(*own); });
        }
    } catch (const std::exception &) {
        // A thread the system refused (std::system_error), or no memory for
        // its start (std::bad_alloc): the threads started convert, and
        // without any the calling thread does. Leaving the constructor with
        // a thread running would end the process.
    }
}

TColumnConverter::~TColumnConverter() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (std::thread &thread : threads_) {
        thread.join();
    }
}

bool TColumnConverter::Run(TLineReader &lines, std::ostream &err, TOutBuffer &out) {
    // Before the reader waits for input, everything converted goes out: the
    // rows of a line typed or logged appear before the next one comes.
    struct TWaitWrites {
        TLineReader &lines;
        ~TWaitWrites() { lines.BeforeWait(nullptr); }
    } waitWrites{lines};
    lines.BeforeWait([&] {
        while (written_ < given_ && !out.Failed()) {
            WriteNext(err, out);
        }
        out.Flush();
    });
    bool ended = false;
    bool insideQuote = false;
    while (!out.Failed()) {
        while (!ended && given_ - written_ < slots_.size()) {
            TSlot &slot = slots_[given_ % slots_.size()];
            if (!lines.NextBlock(slot.block)) {
                ended = true;
                break;
            }
            slot.start = {given_ == 0, insideQuote};
            insideQuote = QuoteOpenAfter(slot.block, delimiter_, insideQuote);
            Give(slot);
            ++given_;
        }
        if (written_ == given_) {
            break;
        }
        WriteNext(err, out);
    }
    return !failed_;
}

void TColumnConverter::WriteNext(std::ostream &err, TOutBuffer &out) {
    TSlot &slot = slots_[written_ % slots_.size()];
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return slot.done; });
    }
    ++written_;
    failed_ = WriteBlock(slot.converted, first_, err, out) || failed_;
    if (slot.error) {
        out.Flush(); // the rows before the failed line go out before its report
        try {
            std::rethrow_exception(slot.error);
        } catch (...) {
            RethrowAt("line", first_ + slot.converted.lines - 1);
        }
    }
    first_ += slot.converted.lines;
}

void TColumnConverter::Convert(TBlockConverter &converter, TSlot &slot) {
    try {
        converter.Convert(slot.block, slot.start, slot.converted);
    } catch (...) {
        slot.error = std::current_exception();
    }
}

void TColumnConverter::Give(TSlot &slot) {
    slot.error = nullptr;
    if (threads_.empty()) {
        Convert(*converters_.front(), slot);
        slot.done = true;
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        slot.done = false;
        queue_.push_back(&slot);
    }
    work_.notify_one();
}

void TColumnConverter::Work(TBlockConverter &converter) {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (closing_) {
            return;
        }
        TSlot &slot = *queue_.front();
        queue_.pop_front();
        lock.unlock();
        Convert(converter, slot);
        lock.lock();
        slot.done = true;
        done_.notify_all();
    }
}

} // namespace kelvaro::cli
