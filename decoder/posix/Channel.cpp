/*
 * Carries one request and one answer over a socket, each as a fixed head followed by a variable
 * part, with at most one file descriptor attached to the answer. Sends, and the reading of an
 * answer, wait in WaitReady and then make a call that does not block, so that a deadline holds
 * even when the other side stalls; reading a request simply blocks. ReadAnswer feeds whatever each
 * receive delivers to a TAnswerReader, which gathers the head, checks it and then fills the body
 * until the announced size is reached.
 */
#include "decoder/posix/Channel.h"

#include "decoder/TWireReader.h"
#include "decoder/TWireWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace glance::decode {

namespace {

constexpr std::size_t kRequestHeadBytes = 4 + 2 + 4 + 4;
constexpr std::size_t kReadChunk = 1 << 16;

// Milliseconds left until deadline for poll, rounded up; -1 (wait for ever) for the far future.
int PollTimeout(TDeadline deadline) {
    if (deadline == TDeadline::max())
        return -1;
    // Rounding up keeps 0.4 ms from becoming 0, which WaitReady takes for an expired deadline. A
    // deadline already past clamps to 0, and one further off than a minute is waited for in
    // slices.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

bool SendAll(int channel, std::string_view bytes, TDeadline deadline) {
    while (!bytes.empty()) {
        if (!WaitReady(channel, POLLOUT, deadline))
            return false;
        // Readiness promises room for some bytes, not for all of them: a blocking send could
        // outlast the deadline, so the rest goes round the loop again.
        const ssize_t sent = send(channel, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads exactly count bytes, blocking; false when the channel ends first.
bool ReceiveAll(int channel, char* into, std::size_t count) {
    while (count > 0) {
        const ssize_t got = recv(channel, into, count, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means that the other side closed the channel.
        if (got <= 0)
            return false;
        into += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

std::string AnswerHead(TOutcome outcome, std::uint64_t bodyBytes) {
    TWireWriter head;
    head.U32(kMagic);
    head.U16(kVersion);
    head.U8(static_cast<std::uint8_t>(outcome));
    head.U8(0);
    head.U64(bodyBytes);
    return head.Data();
}

// The parent's side of one answer while it arrives.
class TAnswerReader {
public:
    explicit TAnswerReader(TAnswer& answer) : FAnswer(answer) {}

    // Takes in what one receive delivered; false once the answer is broken.
    bool Take(std::string_view bytes, msghdr& message) {
        // Descriptors are taken before the bytes are judged, so that they have an owner, and get
        // closed, even if the answer turns out broken.
        if (!TakeDescriptors(message))
            return false;
        while (!bytes.empty()) {
            // A receive may end anywhere in the stream. With a 16-byte head, pieces of 10 and 30
            // bytes put 10 and then 6 into the head, and the remaining 24 into the body.
            if (FHead.size() < kAnswerHeadBytes) {
                const std::size_t part = std::min(bytes.size(), kAnswerHeadBytes - FHead.size());
                FHead.append(bytes.substr(0, part));
                bytes.remove_prefix(part);
                if (FHead.size() == kAnswerHeadBytes && !ParseHead())
                    return false;
                continue;
            }
            // The body never grows past FBodyBytes, so the subtraction cannot wrap. For an outcome
            // without a body the difference is 0, and one extra byte breaks the answer.
            if (bytes.size() > FBodyBytes - FAnswer.Body.size())
                return false; // more than the head announced
            FAnswer.Body.append(bytes);
            bytes = {};
        }
        return true;
    }

    bool Complete() const { return FHead.size() == kAnswerHeadBytes && FAnswer.Body.size() == FBodyBytes; }

private:
    bool ParseHead() {
        TWireReader head(FHead);
        // With a wrong magic number the version is not read and the later fields come from shifted
        // positions; that does no harm, since known is then false and the head is refused.
        const bool known = head.U32() == kMagic && head.U16() == kVersion;
        const std::uint8_t outcome = head.U8();
        head.U8();
        FBodyBytes = head.U64();
        const bool withBody = outcome == static_cast<std::uint8_t>(TOutcome::Bitmap);
        if (!known || outcome < 1 || outcome > 3 || (withBody ? FBodyBytes > kMaxBodyBytes : FBodyBytes != 0))
            return false;
        FAnswer.Outcome = static_cast<TOutcome>(outcome);
        return true;
    }

    bool TakeDescriptors(msghdr& message) {
        bool whole = (message.msg_flags & MSG_CTRUNC) == 0;
        // The loop goes on after a fault so that the remaining descriptors are still taken over
        // and closed rather than leaked.
        for (cmsghdr* control = CMSG_FIRSTHDR(&message); control; control = CMSG_NXTHDR(&message, control)) {
            if (control->cmsg_level != SOL_SOCKET || control->cmsg_type != SCM_RIGHTS) {
                whole = false;
                continue;
            }
            // The header's own length is subtracted first; what is left is an array of ints, one
            // for each descriptor.
            const std::size_t count = (control->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t index = 0; index < count; ++index) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(control) + index * sizeof(int), sizeof fd);
                TUniqueFd received(fd);
                if (FAnswer.PixelFile)
                    whole = false; // a second descriptor: it closes with received
                else
                    FAnswer.PixelFile = std::move(received);
            }
        }
        return whole;
    }

    TAnswer& FAnswer;
    std::string FHead;
    std::uint64_t FBodyBytes = 0;
};

} // namespace

bool WaitReady(int fd, short events, TDeadline deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int timeout = PollTimeout(deadline);
        const int ready = poll(&entry, 1, timeout);
        // An error or a hang-up also counts as ready: the caller's next send or receive then
        // reports it.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        // Only a poll that had no time left ends the wait. After a longer slice or a signal, the
        // timeout is worked out afresh from the same deadline.
        if (ready == 0 && timeout == 0)
            return false;
    }
}

bool WriteRequest(int channel, const TRequest& request, TDeadline deadline) {
    TWireWriter out;
    out.U32(kMagic);
    out.U16(kVersion);
    out.I32(request.Flag);
    // The length counts UTF-16 units, not bytes: a path of 3 units is followed by 6 bytes.
    out.U32(static_cast<std::uint32_t>(request.Path.size()));
    out.Bytes(request.Path.data(), request.Path.size() * sizeof(char16_t));
    return SendAll(channel, out.Data(), deadline);
}

std::optional<TRequest> ReadRequest(int channel) {
    char head[kRequestHeadBytes];
    if (!ReceiveAll(channel, head, sizeof head))
        return std::nullopt;
    TWireReader in(std::string_view(head, sizeof head));
    if (in.U32() != kMagic || in.U16() != kVersion)
        return std::nullopt;
    TRequest request;
    request.Flag = in.I32();
    const std::uint32_t units = in.U32();
    // Checked before the resize, so the sender's number cannot cause an allocation beyond the
    // limit.
    if (units > kMaxPathUnits)
        return std::nullopt;
    request.Path.resize(units);
    if (!ReceiveAll(channel, reinterpret_cast<char*>(request.Path.data()), units * sizeof(char16_t)))
        return std::nullopt;
    return request;
}

// A negative pixelFile sends no descriptor. The kernel passes on a duplicate, so the caller still
// owns and closes its own.
bool WriteAnswer(int channel, TOutcome outcome, std::string_view body, int pixelFile) {
    std::string head = AnswerHead(outcome, body.size());
    iovec part{head.data(), head.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (pixelFile >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &pixelFile, sizeof pixelFile);
    }
    // The head is far smaller than a socket's buffer, so it goes in one piece with its descriptor.
    ssize_t sent;
    do
        sent = sendmsg(channel, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    // A head sent only in part counts as failure. The body has no deadline: this side waits for as
    // long as the parent keeps the channel open without reading.
    return sent == static_cast<ssize_t>(head.size()) && SendAll(channel, body, TDeadline::max());
}

// End must be looked at first: after a timeout, a close or a broken answer, the outcome, body and
// pixel file may already be partly filled in.
TAnswer ReadAnswer(int channel, TDeadline deadline) {
    TAnswer answer;
    TAnswerReader reader(answer);
    std::string chunk(kReadChunk, '\0');
    for (;;) {
        if (!WaitReady(channel, POLLIN, deadline)) {
            answer.End = TAnswer::TEnd::TimedOut;
            return answer;
        }
        iovec part{chunk.data(), chunk.size()};
        // Room for more descriptors than the one allowed, so that a second one arrives and is
        // noticed. The message is set up anew each round because recvmsg overwrites its lengths
        // and flags.
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // Close-on-exec is set as the descriptor arrives, leaving no moment in which a program
        // started by another thread could inherit it.
        const ssize_t got = recvmsg(channel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            answer.End = TAnswer::TEnd::Closed;
            return answer;
        }
        if (!reader.Take(std::string_view(chunk.data(), static_cast<std::size_t>(got)), message)) {
            answer.End = TAnswer::TEnd::Broken;
            return answer;
        }
        if (reader.Complete()) {
            answer.End = TAnswer::TEnd::Complete;
            return answer;
        }
    }
}

} // namespace glance::decode
