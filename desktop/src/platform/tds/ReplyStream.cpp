#include "platform/tds/ReplyStream.h"

#include "platform/tds/WireError.h"

#include <algorithm>

namespace Quillfen::Tds {

void ReplyStream::Pull(std::size_t count)
{
    if (position_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
        position_ = 0;
    }
    while (buffer_.size() < count) {
        if (ended_)
            ThrowProtocolError(QStringLiteral("the reply ends in the middle of a token"));
        ended_ = !source_(buffer_);
    }
}

std::size_t ReplyStream::Buffered()
{
    if (position_ == buffer_.size()) {
        buffer_.clear();
        position_ = 0;
        Pull(1);
    }
    return buffer_.size() - position_;
}

void ReplyStream::Skip(std::size_t count)
{
    while (count > 0) {
        const std::size_t step = std::min(count, Buffered());
        position_ += step;
        count -= step;
    }
}

void ReplyStream::AppendTo(std::vector<std::uint8_t>& out, std::size_t count)
{
    while (count > 0) {
        const std::size_t step = std::min(count, Buffered());
        out.insert(out.end(), buffer_.data() + position_, buffer_.data() + position_ + step);
        position_ += step;
        count -= step;
    }
}

bool ReplyStream::AtEnd()
{
    while (position_ == buffer_.size()) {
        if (ended_)
            return true;
        buffer_.clear();
        position_ = 0;
        ended_ = !source_(buffer_);
    }
    return false;
}

}
