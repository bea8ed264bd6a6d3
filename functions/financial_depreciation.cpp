// Depreciation: straight line, sum of years' digits, fixed and variable
// declining balance, and the two schedules for assets bought within an
// accounting period. Every schedule is evaluated in closed form from its
// geometric runs, so the cost of a call does not grow with the period asked.
#include <math.h>

#include "functions/financial.h"
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"

CATALOGUE_ROUTINE(Fn_SLN)
{
    int32_t life = SaturateToInt32(args[2].number);
    if (life == 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, (args[0].number - args[1].number) / life);
}

CATALOGUE_ROUTINE(Fn_SYD)
{
    double cost = args[0].number, salvage = args[1].number, life = args[2].number, period = args[3].number;
    double digits = life * (life + 1.0);
    if (digits == 0.0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, (life - period + 1.0) * (cost - salvage) * 2.0 / digits);
}

CATALOGUE_ROUTINE(Fn_DB)
{
    double cost = args[0].number, salvage = args[1].number;
    int32_t life = SaturateToInt32(args[2].number), period = SaturateToInt32(args[3].number);
    int32_t month = SaturateToInt32(FinancialNumber(&args[4], 12.0));
    // A first year of fewer than 12 months leaves its remainder to one more period.
    int64_t lastPeriod = (int64_t)life + (month < 12 ? 1 : 0);
    if (life == 0 || period < 1 || period > lastPeriod) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    double rate = RoundHalfAway((1.0 - pow(salvage / cost, 1.0 / life)) * 1000.0) * 0.001;
    double first = cost * rate * month / 12.0;
    if (period == 1) {
        SetFiniteNumberValue(result, first);
        return;
    }
    double book = (cost - first) * pow(1.0 - rate, period - 2.0);
    double amount = book * rate;
    if (period > life) amount = amount * (12.0 - month) / 12.0;
    SetFiniteNumberValue(result, amount);
}

// The least of book x q^k over k = 1 .. m: the even and the odd powers each
// run monotonically, so it lies at k = 1, 2, m - 1 or m.
static double FindLowestDecliningBook(double book, double q, int32_t m)
{
    double lowest = fmin(book * q, book * pow(q, m));
    if (m >= 2) lowest = fmin(lowest, book * q * q);
    if (m >= 3) lowest = fmin(lowest, book * pow(q, m - 1.0));
    return lowest;
}

// The first period k of 1 .. limit in which a declining balance started at
// the book value reaches salvage (book x q^k at or below it), or 0.
static int32_t FindDecliningClamp(double book, double q, double salvage, int32_t limit)
{
    if (limit < 1 || !(FindLowestDecliningBook(book, q, limit) <= salvage)) return 0;
    int32_t lo = 1, hi = limit;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (FindLowestDecliningBook(book, q, mid) <= salvage) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// The declining-balance depreciation of one period (1 or less: the first):
// book x factor / life, at most the book value above salvage.
static double ComputeDecliningBalance(double cost, double salvage, int32_t life, int32_t period, double factor)
{
    if (period < 1) period = 1;
    double rate = factor / life, q = 1.0 - rate;
    int32_t clamp = FindDecliningClamp(cost, q, salvage, period);
    if (clamp == 0) return cost * pow(q, period - 1.0) * rate;
    if (clamp == period) return cost * pow(q, period - 1.0) - salvage;
    // The book stands at salvage after the clamp; from there the schedule
    // repeats with the period of its next clamp.
    int32_t remaining = period - clamp;
    int32_t cycle = FindDecliningClamp(salvage, q, salvage, remaining);
    if (cycle == 0) return salvage * pow(q, remaining - 1.0) * rate;
    int32_t step = (remaining - 1) % cycle + 1;
    if (step == cycle) return salvage * pow(q, cycle - 1.0) - salvage;
    return salvage * pow(q, step - 1.0) * rate;
}

CATALOGUE_ROUTINE(Fn_DDB)
{
    int32_t life = SaturateToInt32(args[2].number), period = SaturateToInt32(args[3].number);
    if (life == 0 || period < 1 || period > life) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, ComputeDecliningBalance(args[0].number, args[1].number, life, period,
                                                       FinancialNumber(&args[4], 2.0)));
}

// ---------------------------------------------------------------------------
// Variable declining balance: the declining balance never takes the book below
// salvage, and unless switching is off, the first period whose straight line
// over the remaining life exceeds it starts equal amounts down to salvage.
// ---------------------------------------------------------------------------

struct VdbSchedule {
    double cost;
    double salvage;
    int32_t life;
    double rate;            // factor / life
    int geometric;          // the book runs cost x (1 - rate)^k down to salvage
    double firstAmount;     // otherwise the one amount of period 1; later ones are 0
    int64_t switchPeriod;   // first period on the straight line; life + 1 = none
    double straightAmount;  // the amount of each straight-line period
};

// The declining-balance book value after k whole periods.
static double FindVdbDecliningBook(const VdbSchedule* s, int32_t k)
{
    if (k <= 0) return s->cost;
    if (s->geometric) return fmax(s->salvage, s->cost * pow(1.0 - s->rate, k));
    return s->cost - s->firstAmount;
}

// Whether period p, on the declining balance so far, switches to the straight line.
static int IsVdbSwitchPeriod(const VdbSchedule* s, int32_t p)
{
    double before = FindVdbDecliningBook(s, p - 1);
    double straight = (before - s->salvage) / ((double)s->life - p + 1.0);
    return straight > before - FindVdbDecliningBook(s, p);
}

// The book value after k whole periods of the schedule.
static double FindVdbBook(const VdbSchedule* s, int32_t k)
{
    if (k < s->switchPeriod) return FindVdbDecliningBook(s, k);
    return FindVdbDecliningBook(s, (int32_t)(s->switchPeriod - 1)) -
           ((double)k - (double)s->switchPeriod + 1.0) * s->straightAmount;
}

static double FindVdbAmount(const VdbSchedule* s, int32_t p)
{
    return FindVdbBook(s, p - 1) - FindVdbBook(s, p);
}

// Sets up the schedule of an asset whose cost lies above salvage; factor >= 0.
static void PlanVdbSchedule(VdbSchedule* s, double cost, double salvage, int32_t life, double factor, int noSwitch)
{
    s->cost = cost;
    s->salvage = salvage;
    s->life = life;
    s->rate = factor / life;
    s->geometric = cost > 0.0 && s->rate > 0.0 && s->rate < 1.0;
    // Any other schedule takes at most one declining amount and then stands still.
    s->firstAmount = fmax(0.0, fmin(cost * s->rate, cost - salvage));
    s->switchPeriod = (int64_t)life + 1;
    s->straightAmount = 0.0;
    if (noSwitch) return;
    // The periods that would switch form one run that ends where the declining
    // balance reaches salvage, so the first of them is found by bisection.
    int32_t upper = life;
    if (s->geometric) {
        double q = 1.0 - s->rate;
        int32_t reach = FindDecliningClamp(cost, q, salvage, life);
        if (reach != 0) upper = reach - 1;
    }
    if (upper < 1 || !IsVdbSwitchPeriod(s, upper)) return;
    int32_t lo = 1, hi = upper;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (IsVdbSwitchPeriod(s, mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    s->switchPeriod = lo;
    s->straightAmount = (FindVdbDecliningBook(s, lo - 1) - salvage) / ((double)life - lo + 1.0);
}

CATALOGUE_ROUTINE(Fn_VDB)
{
    double cost = args[0].number, salvage = args[1].number, start = args[3].number, end = args[4].number;
    int32_t life = SaturateToInt32(args[2].number);
    double factor = FinancialNumber(&args[5], 2.0);
    int noSwitch = FinancialNumber(&args[6], 0.0) != 0.0;
    if (life == 0 || !(start >= 0.0) || !(end >= start) || !(end <= life) || !(factor >= 0.0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (end == start || cost <= salvage) {
        SetFiniteNumberValue(result, 0.0);
        return;
    }
    VdbSchedule s;
    PlanVdbSchedule(&s, cost, salvage, life, factor, noSwitch);
    int32_t first = (int32_t)floor(start), last = (int32_t)floor(end);
    if (first == last) {
        SetFiniteNumberValue(result, FindVdbAmount(&s, first + 1) * (end - start));
        return;
    }
    // A broken period at either end counts its share of that period's amount.
    double total = 0.0;
    int32_t firstWhole = first + 1;
    if (start > first) {
        total += FindVdbAmount(&s, first + 1) * (first + 1.0 - start);
        firstWhole = first + 2;
    }
    if (end > last) total += FindVdbAmount(&s, last + 1) * (end - last);
    if (firstWhole <= last) total += FindVdbBook(&s, firstWhole - 1) - FindVdbBook(&s, last);
    SetFiniteNumberValue(result, total);
}

// ---------------------------------------------------------------------------
// Assets bought within an accounting period
// ---------------------------------------------------------------------------

struct AmortisationArguments {
    double cost;
    double salvage;
    int32_t period;
    double rate;
    double firstAmount;     // rate x cost for the part of a year before the first period ends
};

// Reads the arguments of AMORDEGRC and AMORLINC; 0 after writing #NUM!.
static int ReadAmortisationArguments(const CellValue* args, AmortisationArguments* out, CellValue* result)
{
    int32_t purchase, firstPeriod;
    int32_t basis = SaturateToInt32(FinancialNumber(&args[6], 0.0));
    out->cost = args[0].number;
    out->salvage = args[3].number;
    out->period = SaturateToInt32(args[4].number);
    out->rate = args[5].number;
    if (out->cost == 0.0 || out->rate == 0.0 || basis < 0 || basis == 2 || basis > FINANCIAL_BASIS_LAST ||
        !ReadFinancialDate(&args[1], &purchase) || !ReadFinancialDate(&args[2], &firstPeriod)) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    // The days count as they fall; only the year's length depends on the basis.
    double years = basis == 1 ? ComputeYearFraction(purchase, firstPeriod, 1)
                              : ((double)firstPeriod - purchase) / (basis == 3 ? 365.0 : 360.0);
    out->firstAmount = years * out->rate * out->cost;
    return 1;
}

// The value above the cost still standing (cost minus the sum so far) after
// `steps` degressive periods: each takes remaining x rate, times the
// coefficient while that stays below the remaining value above salvage. The
// factor changes at most once, as the remaining value passes one threshold.
static double FindDegressiveRemaining(double remaining, double rate, double coefficient, double salvage,
                                      int32_t steps)
{
    if (steps <= 0) return remaining;
    int boosted = remaining * rate < remaining - salvage;
    double qFirst = boosted ? 1.0 - rate * coefficient : 1.0 - rate;
    double qThen = boosted ? 1.0 - rate : 1.0 - rate * coefficient;
    double atEnd = remaining * pow(qFirst, steps);
    if ((atEnd * rate < atEnd - salvage) == boosted) return atEnd;
    int32_t lo = 1, hi = steps;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        double x = remaining * pow(qFirst, mid);
        if ((x * rate < x - salvage) != boosted) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return remaining * pow(qFirst, lo) * pow(qThen, (double)(steps - lo));
}

CATALOGUE_ROUTINE(Fn_AMORDEGRC)
{
    AmortisationArguments a;
    if (!ReadAmortisationArguments(args, &a, result)) return;
    // Rounded before it is truncated: 1 / 0.1 must be exactly 10.
    double life = RoundToStoredDouble(1.0 / a.rate);
    double lastReduced = trunc(life - 1.0);
    double coefficient = life <= 4.0 ? 1.5 : life <= 6.0 ? 2.0 : 2.5;
    if (a.period == 0) {
        SetFiniteNumberValue(result, a.firstAmount < a.cost - a.salvage ? a.firstAmount * coefficient : a.firstAmount);
        return;
    }
    double remaining = a.cost;
    if (a.period > 0) {
        remaining -= a.firstAmount < a.cost - a.salvage ? a.firstAmount * coefficient : a.firstAmount;
        if (a.period <= lastReduced) {
            remaining = FindDegressiveRemaining(remaining, a.rate, coefficient, a.salvage, a.period - 1);
        } else {
            // The last reduced period takes half of what remains; each period
            // after it takes all of it, which leaves nothing unless salvage
            // lies below zero.
            int32_t late = 1;
            if (lastReduced >= 1.0) {
                late = (int32_t)lastReduced + 1;
                remaining = FindDegressiveRemaining(remaining, a.rate, coefficient, a.salvage, late - 2);
                double half = remaining * 0.5;
                remaining -= half < remaining - a.salvage ? half * coefficient : half;
            }
            if (a.period > late) {
                remaining = a.salvage < 0.0 ? remaining * pow(1.0 - coefficient, (double)(a.period - late)) : 0.0;
            }
        }
    }
    double above = remaining - a.salvage, base;
    if (a.period < lastReduced) {
        base = remaining * a.rate;
    } else if (a.period == lastReduced) {
        base = remaining * 0.5;
    } else {
        base = above < 0.0 ? 0.0 : remaining;
    }
    SetFiniteNumberValue(result, base < above ? base * coefficient : base);
}

CATALOGUE_ROUTINE(Fn_AMORLINC)
{
    AmortisationArguments a;
    if (!ReadAmortisationArguments(args, &a, result)) return;
    double total = a.cost - a.salvage;
    double first = fmin(a.firstAmount, total);
    if (a.period == 0) {
        SetFiniteNumberValue(result, first);
        return;
    }
    // Equal amounts of rate x cost, the last one what is left above salvage.
    double yearly = a.rate * a.cost, left = total - first;
    if (a.period < 0) {
        SetFiniteNumberValue(result, fmin(yearly, total));
        return;
    }
    if (yearly <= 0.0) {
        SetFiniteNumberValue(result, yearly);
        return;
    }
    double fullPeriods = floor(left / yearly);
    if (a.period <= fullPeriods) {
        SetFiniteNumberValue(result, yearly);
    } else if (a.period == fullPeriods + 1.0) {
        SetFiniteNumberValue(result, left - fullPeriods * yearly);
    } else {
        SetFiniteNumberValue(result, 0.0);
    }
}
