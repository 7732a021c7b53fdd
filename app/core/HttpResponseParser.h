#pragma once

#include "HttpMessage.h"

#include <QByteArray>

#include <optional>

namespace talvo {

// Reads one HTTP/1.x answer from the bytes of a connection as they arrive: the status line, the headers and
// a body framed by Content-Length, by chunks or by the end of the connection. Interim 1xx answers are
// skipped.
class HttpResponseParser
{
public:
    enum class State { statusLine, headers, body, complete, failed };

    // bodyless: the answer to a HEAD request, which carries no body whatever its headers say.
    explicit HttpResponseParser(bool bodyless = false);

    // Consumes the bytes; further bytes after the answer is complete are ignored (endsCleanly() then says no).
    void feed(QByteArrayView bytes);
    // The connection has ended: completes a body that runs to the end of the connection, fails anything
    // else that is not complete.
    void finishInput();

    State state() const { return m_state; }
    bool headersComplete() const { return m_state == State::body || m_state == State::complete; }
    bool isComplete() const { return m_state == State::complete; }
    bool hasFailed() const { return m_state == State::failed; }

    int statusCode() const { return m_status; }
    const QByteArray& reasonPhrase() const { return m_reason; }
    const HttpHeaders& headers() const { return m_headers; }
    const QByteArray& body() const { return m_body; }
    QByteArray takeBody() { return std::move(m_body); }
    // The body's length as its Content-Length announces it, when that header frames the body.
    std::optional<qint64> announcedLength() const { return m_announcedLength; }
    // The body has no framing of its own and ends with the connection.
    bool bodyRunsToClose() const { return m_framing == Framing::untilClose; }
    // The answer is complete by its own framing and nothing followed it, so the connection could carry another.
    bool endsCleanly() const;
    // 0 for an HTTP/1.0 answer, 1 for HTTP/1.1.
    int minorVersion() const { return m_minorVersion; }

private:
    enum class Framing { none, length, chunked, untilClose };
    enum class ChunkStep { size, data, dataEnd, trailer };

    bool parseStatusLine(QByteArrayView line);
    bool parseHeaderLine(QByteArrayView line);
    void startBody();
    void readBody();
    void readChunks();
    // Moves up to the bytes still expected of a body or chunk from the buffer; true once none are expected.
    bool moveRemainingToBody();
    bool takeLine(QByteArray& line);
    void fail() { m_state = State::failed; }

    bool m_bodyless;
    State m_state = State::statusLine;
    QByteArray m_buffer;
    int m_status = 0;
    QByteArray m_reason;
    HttpHeaders m_headers;
    QByteArray m_body;
    Framing m_framing = Framing::none;
    qint64 m_remaining = 0;
    ChunkStep m_chunkStep = ChunkStep::size;
    std::optional<qint64> m_announcedLength;
    // Bytes of status lines and headers so far, and interim answers skipped.
    qsizetype m_headBytes = 0;
    int m_interimAnswers = 0;
    int m_minorVersion = 1;
    bool m_surplus = false; // bytes arrived after the complete answer
};

} // namespace talvo
