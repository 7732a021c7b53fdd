// Arbitrary bytes as the answer on a connection: the parser must reach the same result whether the bytes come
// whole, in pieces of any size, or one at a time, and must never crash, whatever a server or a proxy sends.

#include "core/HttpResponseParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace talvo;

namespace {

struct Result
{
    HttpResponseParser::State state;
    int status;
    QByteArray reason;
    HttpHeaders headers;
    QByteArray body;
    bool endsCleanly;
    bool runsToClose;

    bool operator==(const Result&) const = default;
};

Result resultOf(HttpResponseParser& parser, bool closeAtEnd)
{
    if (closeAtEnd && !parser.isComplete() && !parser.hasFailed()) {
        parser.finishInput();
    }
    return {parser.state(), parser.statusCode(),  parser.reasonPhrase(),   parser.headers(),
            parser.body(),  parser.endsCleanly(), parser.bodyRunsToClose()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The first byte picks HEAD or not and whether the connection ends after the bytes; the second seeds the
    // piece sizes.
    const bool bodyless = data[0] & 1;
    const bool closeAtEnd = data[0] & 2;
    std::uint32_t seed = data[1] | 1u;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    HttpResponseParser whole(bodyless);
    whole.feed(bytes);
    const Result expected = resultOf(whole, closeAtEnd);

    HttpResponseParser pieces(bodyless);
    for (qsizetype at = 0; at < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = qMin<qsizetype>(1 + (seed >> 16) % 64, bytes.size() - at);
        pieces.feed(bytes.sliced(at, length));
        at += length;
    }
    if (!(resultOf(pieces, closeAtEnd) == expected)) {
        std::abort();
    }

    HttpResponseParser single(bodyless);
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        single.feed(bytes.sliced(at, 1));
    }
    if (!(resultOf(single, closeAtEnd) == expected)) {
        std::abort();
    }
    return 0;
}
