/*
 * Compares two settings and prints one through a single walk over their fields. eachValue lists
 * the fields once, in a fixed order, and hands a callback each number's name with its value on
 * either side. Equality passes two objects and gathers the comparisons into one flag; printing
 * passes the same object twice and ignores the second value. A field added to NetworkSettings or
 * to a record it holds is neither compared nor printed by these until it is listed in eachValue.
 * The records' own operators compare their members directly and take no part in the walk.
 */
#include "engine/NetworkSettings.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <ostream>

namespace tesk
{

namespace
{
/** A field's name, put together only when it is printed: record[i][j].member[k][l]. */
struct FieldName
{
    const char* record = nullptr; // none for a member of the settings themselves
    // A negative index means that the dimension is absent, and putIndices then writes no brackets
    // for it.
    int recordIndex[2] = { -1, -1 };
    const char* member = "";
    int memberIndex[2] = { -1, -1 };
};

void putIndices (std::ostream& out, const int (&index)[2])
{
    for (const int i : index)
        if (i >= 0)
            out << '[' << i << ']';
}

// Record "combs" with indices 1 and 3 and member "gain" with index 2 gives combs[1][3].gain[2].
// Without a record the dot goes too, as in numTaps or outDelay[0][4].
std::ostream& operator<< (std::ostream& out, const FieldName& n)
{
    if (n.record != nullptr)
    {
        out << n.record;
        putIndices (out, n.recordIndex);
        out << '.';
    }
    out << n.member;
    putIndices (out, n.memberIndex);
    return out;
}

/** One record as it stands in two settings: calls f (name, a's number, b's number) for a member of both. */
template <typename R, typename F> struct RecordPair
{
    // Both records and the callback are held by reference, so a pair must not outlive them;
    // eachValue uses its pairs only during its own call.
    const R& a;
    const R& b;
    F& f;
    FieldName record {};

    /** A plain member. */
    template <typename M> void operator() (const char* member, M R::*m) const { f (named (member), a.*m, b.*m); }

    /** An array member, element by element. */
    template <typename M, std::size_t N> void operator() (const char* member, M (R::*m)[N]) const
    {
        // N is deduced from the member's declaration, so a change of the array's length there is
        // followed here by itself.
        for (std::size_t i = 0; i < N; ++i)
            f (named (member, static_cast<int> (i)), (a.*m)[i], (b.*m)[i]);
    }

    /** A two-dimensional array member, element by element. */
    template <typename M, std::size_t N, std::size_t K> void operator() (const char* member, M (R::*m)[N][K]) const
    {
        for (std::size_t i = 0; i < N; ++i)
            for (std::size_t j = 0; j < K; ++j)
                f (named (member, static_cast<int> (i), static_cast<int> (j)), (a.*m)[i][j], (b.*m)[i][j]);
    }

    FieldName named (const char* member, int i = -1, int j = -1) const
    {
        // Working on a copy keeps the pair const and its record prefix ready for the next member.
        // Only pointers and ints are copied, no text, so naming a field costs little even when the
        // callback ignores the name.
        FieldName n = record;
        n.member = member;
        n.memberIndex[0] = i;
        n.memberIndex[1] = j;
        return n;
    }
};

template <typename R, typename F>
RecordPair<R, F> recordPair (const R& a, const R& b, F& f, const char* name = nullptr, int i = -1, int j = -1)
{
    return { a, b, f, FieldName { name, { i, j } } };
}

/** Calls f (name, x, y) for every number of a and b, x from a and y from b, in a fixed order. Allocates nothing. */
template <typename F> void eachValue (const NetworkSettings& a, const NetworkSettings& b, F&& f)
{
    using S = NetworkSettings;
    // The named parameter f is an lvalue even when a temporary lambda was passed in, so all pairs
    // made below share one callback object and its captured state.
    const auto top = recordPair (a, b, f);
    top ("type", &S::type);
    const auto decay = recordPair (a.decay, b.decay, f, "decay");
    decay ("effective", &DecaySettings::effective);
    decay ("low", &DecaySettings::low);
    decay ("mid", &DecaySettings::mid);
    decay ("high", &DecaySettings::high);
    decay ("xoverLoHz", &DecaySettings::xoverLoHz);
    decay ("xoverHiHz", &DecaySettings::xoverHiHz);
    top ("predelaySamples", &S::predelaySamples);
    top ("numDiffusers", &S::numDiffusers);
    top ("diffuserDelay", &S::diffuserDelay);
    top ("diffuserCoef", &S::diffuserCoef);
    top ("numTaps", &S::numTaps);
    // Walks the whole array, not just the first numTaps records. Two settings that differ only in
    // a tap beyond the count therefore compare unequal, and the same holds for unused combs and
    // for roomEq while roomEqOn is false.
    for (int k = 0; k < NetworkLimits::taps; ++k)
    {
        const auto tap = recordPair (a.taps[k], b.taps[k], f, "taps", k);
        tap ("stage", &TapSettings::stage);
        tap ("channel", &TapSettings::channel);
        tap ("delay", &TapSettings::delay);
        tap ("mono", &TapSettings::mono);
        tap ("gain", &TapSettings::gain);
    }
    top ("xoverCoef", &S::xoverCoef);
    top ("numCombsA", &S::numCombsA);
    top ("numCombsB", &S::numCombsB);
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < NetworkLimits::combsPerChannel; ++j)
        {
            const auto comb = recordPair (a.combs[ch][j], b.combs[ch][j], f, "combs", ch, j);
            comb ("delay", &CombSettings::delay);
            comb ("tap", &CombSettings::tap);
            comb ("inGain", &CombSettings::inGain);
            comb ("gain", &CombSettings::gain);
        }
    top ("numOutDiffusers", &S::numOutDiffusers);
    top ("outDelay", &S::outDelay);
    top ("outCoef", &S::outCoef);
    top ("outModDepth", &S::outModDepth);
    top ("outModRate", &S::outModRate);
    top ("tiltOn", &S::tiltOn);
    top ("tiltCoef", &S::tiltCoef);
    top ("roomEqOn", &S::roomEqOn);
    for (int k = 0; k < NetworkLimits::eqSections; ++k)
    {
        const auto section = recordPair (a.roomEq[k], b.roomEq[k], f, "roomEq", k);
        section ("b0", &SectionSettings::b0);
        section ("b1", &SectionSettings::b1);
        section ("b2", &SectionSettings::b2);
        section ("a1", &SectionSettings::a1);
        section ("a2", &SectionSettings::a2);
    }
    top ("modCentre", &S::modCentre);
    top ("modCoef", &S::modCoef);
    top ("modDepth", &S::modDepth);
    top ("modRate", &S::modRate);
    top ("echoOn", &S::echoOn);
    top ("echoDelay", &S::echoDelay);
    top ("echoFeedback", &S::echoFeedback);
    top ("echoMix", &S::echoMix);
    top ("echoGain", &S::echoGain);
    top ("widthMain", &S::widthMain);
    top ("widthCross", &S::widthCross);
    top ("earlyMain", &S::earlyMain);
    top ("earlyCross", &S::earlyCross);
    top ("loCutLog", &S::loCutLog);
    top ("hiCutLog", &S::hiCutLog);
    top ("loCutMix", &S::loCutMix);
    top ("hiCutMix", &S::hiCutMix);
}
} // namespace

bool TapSettings::operator== (const TapSettings& o) const
{
    return stage == o.stage && channel == o.channel && delay == o.delay && mono == o.mono && gain[0] == o.gain[0]
           && gain[1] == o.gain[1];
}

bool CombSettings::operator== (const CombSettings& o) const
{
    // The 3 has to stay equal to the length of gain in CombSettings, as nothing deduces it here.
    return delay == o.delay && tap == o.tap && inGain == o.inGain && std::equal (gain, gain + 3, o.gain);
}

bool SectionSettings::operator== (const SectionSettings& o) const
{
    return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a1 == o.a1 && a2 == o.a2;
}

double DecaySettings::longest() const { return std::max ({ low, mid, high }); }

bool DecaySettings::operator== (const DecaySettings& o) const
{
    return effective == o.effective && low == o.low && mid == o.mid && high == o.high && xoverLoHz == o.xoverLoHz
           && xoverHiHz == o.xoverHiHz;
}

bool NetworkSettings::operator== (const NetworkSettings& o) const
{
    bool same = true;
    // Ints and flags arrive converted to double, which is exact for a 32-bit int. The comparison
    // has no tolerance, and a NaN in any field makes the settings unequal even to themselves. A
    // mismatch does not end the walk; it only keeps the flag false.
    eachValue (*this, o, [&same] (const FieldName&, double x, double y) { same = same && x == y; });
    return same;
}

std::ostream& operator<< (std::ostream& out, const NetworkSettings& s)
{
    // 17 significant digits are enough to tell any two different doubles apart, so a mismatch
    // shows in the text. In the stream's default format 0.6 appears as 0.59999999999999998.
    const auto oldPrecision = out.precision (std::numeric_limits<double>::max_digits10);
    eachValue (s, s, [&out] (const FieldName& name, double x, double) { out << name << ' ' << x << '\n'; });
    // The precision belongs to the caller's stream and would otherwise stay changed for whatever
    // is printed next.
    out.precision (oldPrecision);
    return out;
}

} // namespace tesk
