/*
 * Produces pseudo-random numbers by advancing a 48-bit state kept in three 16-bit words. Every
 * draw goes through step(), which rebuilds the state, advances it and stores it back, so each draw
 * shifts all later ones, whichever kind it is.
 */
#include "foundation/KLRandomNumberStream.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {
constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr uint64_t kAddend = 0xB;
constexpr uint64_t kMask = (uint64_t(1) << 48) - 1;
} // namespace

KLRandomNumberStream::KLRandomNumberStream() {
    seed();
}

void KLRandomNumberStream::seed() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 seconds = reference.secsTo(QDateTime::currentDateTimeUtc());
    const uint32_t bound = static_cast<uint32_t>(seconds);
    // bounded() takes an exclusive upper limit, so a limit of zero is handled apart.
    const uint32_t r = bound == 0 ? 0 : QRandomGenerator::system()->bounded(bound);
    xsubi_[0] = static_cast<uint16_t>(r);
}

void KLRandomNumberStream::setSeed(long long value) {
    xsubi_[0] = static_cast<uint16_t>(value);
}
void KLRandomNumberStream::setSeed1(long long value) {
    xsubi_[1] = static_cast<uint16_t>(value);
}
void KLRandomNumberStream::setSeed2(long long value) {
    xsubi_[2] = static_cast<uint16_t>(value);
}

uint64_t KLRandomNumberStream::step() {
    uint64_t x = uint64_t(xsubi_[0]) | uint64_t(xsubi_[1]) << 16 | uint64_t(xsubi_[2]) << 32;
    // The product may wrap at 64 bits without harm, since the mask keeps only the low 48. From
    // state 0 the next state is 11.
    x = (kMultiplier * x + kAddend) & kMask;
    xsubi_[0] = static_cast<uint16_t>(x);
    xsubi_[1] = static_cast<uint16_t>(x >> 16);
    xsubi_[2] = static_cast<uint16_t>(x >> 32);
    return x;
}

double KLRandomNumberStream::nextRandomFloat() {
    // A double holds 48 bits exactly, so the quotient cannot round up to 1.
    return static_cast<double>(step()) / static_cast<double>(uint64_t(1) << 48);
}

int32_t KLRandomNumberStream::nextRandomInteger() {
    return static_cast<int32_t>(static_cast<uint32_t>(step() >> 16));
}

int64_t KLRandomNumberStream::nextRandomIntegerBetween(int64_t low, int64_t high) {
    // The span is formed in 128 bits so that extreme bounds cannot overflow.
    const __int128 difference = static_cast<__int128>(high) - low;
    const __int128 span = high >= low ? difference + 1 : difference - 1;
    const double f = nextRandomFloat();
    // Truncation is towards zero, so both directions work: with f = 0.5, bounds 3 and 7 give 3 + 2
    // = 5, and 7 and 3 give 7 - 2 = 5.
    const __int128 r = static_cast<__int128>(f * static_cast<double>(span));
    if (r == span) return low;
    return static_cast<int64_t>(low + r);
}
