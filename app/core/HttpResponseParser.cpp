/*
 * Parses an HTTP/1.x answer incrementally: feed() appends bytes to a buffer and takes whole lines
 * for the status line and headers until the empty line, where startBody() picks the body's framing
 * and readBody() moves body bytes out as they arrive. An interim 1xx answer discards its head and
 * parsing starts again at a status line. Once complete or failed, feed() keeps nothing more, only
 * noting bytes that arrive after completion. finishInput() ends the answer when the connection
 * ends, which completes only a body framed by the close.
 */
#include "HttpResponseParser.h"

namespace talvo {

namespace {
// Status lines and headers (of interim answers too) beyond these are no answer of the service: a peer that
// sends headers without end must not grow them until the time-out.
constexpr qsizetype maximumHeadSize = 256 * 1024;
constexpr qsizetype maximumHeaderCount = 100;
// Counted over the whole answer: the eleventh interim answer fails the parse.
constexpr int maximumInterimAnswers = 10;
} // namespace

HttpResponseParser::HttpResponseParser(bool bodyless)
    : m_bodyless(bodyless)
{
}

// Splits off one line ending in LF and drops a CR before it, so bare-LF endings are accepted too.
// With no LF yet it waits for more bytes, but fails once the unfinished line would push the head
// past its limit: with 256 KiB minus 100 bytes of head counted, 200 buffered bytes without an LF
// fail. Chunk lines also come through here after m_headBytes stops growing, so there an unfinished
// line is bounded by what the head left unused.
bool HttpResponseParser::takeLine(QByteArray& line)
{
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0) {
        if (m_buffer.size() > maximumHeadSize - m_headBytes) {
            fail();
        }
        return false;
    }
    line = m_buffer.left(end);
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    m_buffer.remove(0, end + 1);
    return true;
}

void HttpResponseParser::feed(QByteArrayView bytes)
{
    // Late bytes are not kept, only flagged, so endsCleanly() refuses to reuse a connection that
    // sent more than the answer.
    if (m_state == State::complete && !bytes.isEmpty()) {
        m_surplus = true;
    }
    if (m_state == State::complete || m_state == State::failed) {
        return;
    }
    m_buffer.append(bytes);
    QByteArray line;
    while (m_state == State::statusLine || m_state == State::headers) {
        if (!takeLine(line)) {
            return;
        }
        // The line plus its LF; a dropped CR is not counted. The sum runs across interim answers
        // too.
        m_headBytes += line.size() + 1;
        if (m_headBytes > maximumHeadSize) {
            fail();
            return;
        }
        if (m_state == State::statusLine) {
            if (!parseStatusLine(line)) {
                fail();
                return;
            }
            m_state = State::headers;
        } else if (!line.isEmpty()) {
            if (!parseHeaderLine(line)) {
                fail();
                return;
            }
        } else if (m_status >= 100 && m_status <= 199) {
            // An interim answer (100 Continue and the like); the real one follows on the same connection.
            if (++m_interimAnswers > maximumInterimAnswers) {
                fail();
                return;
            }
            // Only the final answer's status, reason and headers may remain.
            m_headers.clear();
            m_reason.clear();
            m_status = 0;
            m_state = State::statusLine;
        } else {
            // The empty line ends the head; body bytes already in the buffer are consumed by the
            // readBody() call below within the same feed.
            startBody();
        }
    }
    if (m_state == State::body) {
        readBody();
    }
}

// Accepts only HTTP/1.0 or HTTP/1.1 and a three-digit code of at least 100; the reason is
// optional. "HTTP/1.1 404 Not Found" gives minor version 1, status 404 and reason "Not Found";
// "HTTP/1.1 200" gives an empty reason.
bool HttpResponseParser::parseStatusLine(QByteArrayView line)
{
    // HTTP/1.1 200 OK
    if (!line.startsWith("HTTP/1.") || line.size() < 8 || (line[7] != '0' && line[7] != '1')) {
        return false;
    }
    m_minorVersion = line[7] - '0';
    const qsizetype firstSpace = line.indexOf(' ');
    if (firstSpace < 0) {
        return false;
    }
    QByteArrayView rest = line.sliced(firstSpace + 1);
    const qsizetype secondSpace = rest.indexOf(' ');
    const QByteArrayView code = secondSpace < 0 ? rest : rest.first(secondSpace);
    bool ok = false;
    const int status = code.toInt(&ok);
    if (!ok || code.size() != 3 || status < 100) {
        return false;
    }
    m_status = status;
    m_reason = secondSpace < 0 ? QByteArray() : rest.sliced(secondSpace + 1).trimmed().toByteArray();
    return true;
}

bool HttpResponseParser::parseHeaderLine(QByteArrayView line)
{
    // The line is never empty here, since an empty line ends the head first. A folded line joins
    // the last value with one space; one before any header fails the head.
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded continuation of the previous header.
        if (m_headers.isEmpty()) {
            return false;
        }
        m_headers.last().second += ' ' + line.trimmed().toByteArray();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // No colon, or one at the start (an empty name), fails, and so does a 101st header line;
    // folded continuations do not add to the count.
    if (colon <= 0 || m_headers.size() >= maximumHeaderCount) {
        return false;
    }
    m_headers.append({line.first(colon).trimmed().toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    return true;
}

// Order of precedence: HEAD, 204 and 304 carry no body; then Transfer-Encoding overrides
// Content-Length; then Content-Length; else the body runs to the close. "gzip, chunked" is read by
// chunks, while "chunked, gzip" runs to the close.
void HttpResponseParser::startBody()
{
    m_state = State::body;
    if (m_bodyless || m_status == 204 || m_status == 304) {
        m_framing = Framing::none;
    } else if (hasHeader(m_headers, "transfer-encoding")) {
        // Only a final chunked coding frames the body by chunks; any other coding runs to the end of the
        // connection, and a Content-Length beside it means nothing.
        const QList<QByteArray> codings = headerValue(m_headers, "transfer-encoding").toLower().split(',');
        if (codings.last().trimmed() == "chunked") {
            m_framing = Framing::chunked;
            m_chunkStep = ChunkStep::size;
        } else {
            m_framing = Framing::untilClose;
        }
    } else if (hasHeader(m_headers, "content-length")) {
        // Several Content-Length values that disagree leave the body's end unknown.
        std::optional<qint64> length;
        // Every Content-Length header is checked: "10" twice is accepted, while "10" beside "12",
        // a negative or a non-numeric value fails.
        for (const auto& [name, value] : m_headers) {
            if (name.compare("content-length", Qt::CaseInsensitive) != 0) {
                continue;
            }
            bool ok = false;
            const qint64 announced = value.trimmed().toLongLong(&ok);
            if (!ok || announced < 0 || (length && *length != announced)) {
                fail();
                return;
            }
            length = announced;
        }
        // length is set here: hasHeader found a matching name, and each match either sets it or
        // returns.
        m_remaining = *length;
        m_announcedLength = *length;
        m_framing = Framing::length;
    } else {
        m_framing = Framing::untilClose;
    }
}

bool HttpResponseParser::moveRemainingToBody()
{
    // Takes the smaller of what is owed and what is buffered: with 10 owed and 25 buffered, 10
    // move and 15 stay; with 4 buffered, 4 move and 6 stay owed.
    const qsizetype take = qsizetype(qMin<qint64>(m_remaining, m_buffer.size()));
    m_body.append(m_buffer.first(take));
    m_buffer.remove(0, take);
    m_remaining -= take;
    return m_remaining == 0;
}

void HttpResponseParser::readBody()
{
    // Framing::none completes at once even with bytes left in the buffer, which endsCleanly() then
    // refuses; untilClose completes only through finishInput().
    switch (m_framing) {
    case Framing::none:
        m_state = State::complete;
        break;
    case Framing::length:
        if (moveRemainingToBody()) {
            m_state = State::complete;
        }
        break;
    case Framing::chunked:
        readChunks();
        break;
    case Framing::untilClose:
        m_body.append(m_buffer);
        m_buffer.clear();
        break;
    }
}

void HttpResponseParser::readChunks()
{
    QByteArray line;
    // Loops until the buffer runs dry, so one feed may finish several chunks. For
    // "5\r\nhello\r\n0\r\n\r\n": size 5, data moves "hello", dataEnd takes the empty line, size 0,
    // and the trailer's empty line completes the answer.
    while (m_state == State::body) {
        switch (m_chunkStep) {
        case ChunkStep::size: {
            if (!takeLine(line)) {
                return;
            }
            // Extensions after ';' are ignored and the size is hexadecimal: "1a;x=y" gives 26.
            const qsizetype extension = line.indexOf(';');
            bool ok = false;
            m_remaining = (extension < 0 ? line : line.left(extension)).trimmed().toLongLong(&ok, 16);
            if (!ok || m_remaining < 0) {
                fail();
                return;
            }
            m_chunkStep = m_remaining == 0 ? ChunkStep::trailer : ChunkStep::data;
            break;
        }
        case ChunkStep::data:
            if (!moveRemainingToBody()) {
                return;
            }
            m_chunkStep = ChunkStep::dataEnd;
            break;
        case ChunkStep::dataEnd:
            if (!takeLine(line)) {
                return;
            }
            if (!line.isEmpty()) {
                fail();
                return;
            }
            m_chunkStep = ChunkStep::size;
            break;
        case ChunkStep::trailer:
            if (!takeLine(line)) {
                return;
            }
            // Trailer fields are read and dropped; only the empty line ends the answer.
            if (line.isEmpty()) {
                m_state = State::complete;
            }
            break;
        }
    }
}

bool HttpResponseParser::endsCleanly() const
{
    // A close-framed body never leaves the connection reusable, and neither do bytes left buffered
    // or arriving after the answer.
    return m_state == State::complete && m_framing != Framing::untilClose && m_buffer.isEmpty() && !m_surplus;
}

void HttpResponseParser::finishInput()
{
    // An end during the head, mid-chunk or with Content-Length bytes still owed fails; an answer
    // already complete stays complete.
    if (m_state == State::body && m_framing == Framing::untilClose) {
        m_state = State::complete;
    } else if (m_state != State::complete) {
        fail();
    }
}

} // namespace talvo
