// One target's sending, one frame per step.
#include "share/target_sender.h"

#include <algorithm>

namespace nimbra::share {
namespace {

// The server's answer as kept and shown: its first 500 bytes, on one line.
std::string Answer(const HttpReply& reply) {
    std::string text = "HTTP " + std::to_string(reply.status);
    // At most 500 bytes of the body, with CR and LF turned into blanks so the note stays on one
    // line; an empty body leaves just "HTTP 503".
    std::string body = reply.body.substr(0, 500);
    std::replace(body.begin(), body.end(), '\n', ' ');
    std::replace(body.begin(), body.end(), '\r', ' ');
    if (!body.empty()) text += ": " + body;
    return text;
}

}  // namespace

std::chrono::milliseconds NextBackoff(std::chrono::milliseconds previous,
                                      const RetryPolicy& retry) {
    // Starts from the policy's first delay, capped by the ceiling, and doubles on each failure:
    // with the defaults it runs 1 s, 2 s ... 128 s, then 256 s is cut to 180 s and stays there.
    if (previous.count() <= 0) return std::min(retry.first, retry.ceiling);
    return std::min(previous * 2, retry.ceiling);
}

TargetSender::TargetSender(Outbox& outbox, HttpClient& http, std::int64_t target, std::string url,
                           RetryPolicy retry)
    : outbox_(outbox), http_(http), target_(target), url_(std::move(url)), retry_(retry) {}

TargetSender::Step TargetSender::SendOne() {
    // The queue is refilled only once it is drained, so the outbox is read once per batch rather
    // than once per frame.
    if (next_.empty()) {
        auto frames = outbox_.Waiting(target_, 64);
        next_.assign(std::make_move_iterator(frames.begin()),
                     std::make_move_iterator(frames.end()));
    }
    if (next_.empty()) return {};
    const WaitingFrame& frame = next_.front();
    const HttpReply reply = http_.PostForm(url_, frame.body);
    if (reply.Ok()) {
        outbox_.MarkSent(target_, frame.seq);
        next_.pop_front();
        backoff_ = std::chrono::milliseconds{0};
        // An empty note replaces the noted error, written only on the first success after a
        // failure, so a run of successes writes nothing extra.
        if (errorNoted_) outbox_.NoteError(target_, "");
        errorNoted_ = false;
        return {Outcome::Sent, "", {}};
    }
    // Retried: no answer (0), 429, any 5xx and any non-success status below 400; every other 4xx
    // is final.
    const bool retry =
        reply.status == 0 || reply.status == 429 || reply.status >= 500 || reply.status < 400;
    if (!retry) {
        const std::string answer = Answer(reply);
        outbox_.MarkRejected(target_, frame.seq, reply.status, reply.body);
        next_.pop_front();
        return {Outcome::Rejected, answer, {}};
    }
    const std::string why = reply.status == 0 ? reply.error : Answer(reply);
    backoff_ = NextBackoff(backoff_, retry_);
    std::chrono::milliseconds wait = backoff_;
    // Retry-After replaces the wait (2.5 s gives 2500 ms), yet backoff_ has still doubled, so a
    // later failure without it keeps climbing.
    if (reply.retryAfterSeconds)
        wait =
            std::chrono::milliseconds{static_cast<std::int64_t>(*reply.retryAfterSeconds * 1000)};
    outbox_.NoteError(target_, why);
    errorNoted_ = true;
    next_.clear();  // read again after the wait: another process may have sent some
    return {Outcome::Failed, why, wait};
}

}  // namespace nimbra::share
