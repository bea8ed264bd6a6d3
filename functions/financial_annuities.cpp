// Annuities and cash flows: the annuity cores and the time-value functions,
// the cash-flow functions, the rate conversions, and the bracketing rate solver
// behind RATE and IRR. Money paid out is negative, money received positive;
// rates are per period, and a rate of 0 takes the closed forms of the limit.
#include <math.h>

#include "functions/financial.h"
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"

// (1 + rate)^periods - 1, without the loss of digits of small rates.
static double GrowthMinusOne(double rate, double periods)
{
    if (rate > -1.0) return expm1(periods * log1p(rate));
    return pow(1.0 + rate, periods) - 1.0;
}

// The payment per period that pays pv off to fv in `periods` periods.
static double ComputeAnnuityPayment(double rate, int32_t periods, double pv, double fv, int32_t type)
{
    if (rate == 0.0) return -(pv + fv) / periods;
    if (rate > 0.0) {
        // Discounted to the present, so that long terms do not overflow.
        double shrunk = GrowthMinusOne(rate, -(double)periods);
        return -(pv + fv * (shrunk + 1.0)) * rate / (-shrunk * (1.0 + rate * type));
    }
    double grown = GrowthMinusOne(rate, periods);
    return -((grown + 1.0) * pv + fv) * rate / (grown * (1.0 + rate * type));
}

// The balance still owed after k of `periods` periods of a loan of pv paid
// down to nothing; it does not depend on when in a period the payment falls.
static double ComputeLoanBalance(double rate, int32_t periods, double pv, int32_t k)
{
    if (rate == 0.0) return pv * (1.0 - (double)k / periods);
    if (rate > 0.0) return pv * GrowthMinusOne(rate, (double)k - periods) / GrowthMinusOne(rate, -(double)periods);
    double grownAll = GrowthMinusOne(rate, periods), grownPart = GrowthMinusOne(rate, k);
    return pv * (grownAll - grownPart) / grownAll;
}

// The value after `periods` periods of pv and a payment per period.
static double ComputeAnnuityFutureValue(double rate, int32_t periods, double payment, double pv, int32_t type)
{
    if (rate == 0.0) return -(pv + payment * periods);
    double grown = GrowthMinusOne(rate, periods);
    return -((1.0 + rate * type) * grown * payment / rate + (grown + 1.0) * pv);
}

// The principal part of the payment of `period`.
static double ComputePrincipalPart(double rate, int32_t period, int32_t periods, double pv, double fv, int32_t type)
{
    double payment = ComputeAnnuityPayment(rate, periods, pv, fv, type);
    return ComputeAnnuityFutureValue(rate, period - 1, payment, pv, type) -
           ComputeAnnuityFutureValue(rate, period, payment, pv, type);
}

// The interest part of the payment of `period`.
static double ComputeInterestPart(double rate, int32_t period, int32_t periods, double pv, double fv, int32_t type)
{
    return ComputeAnnuityPayment(rate, periods, pv, fv, type) -
           ComputePrincipalPart(rate, period, periods, pv, fv, type);
}

// The value at the first date of flows on their dates, years of 365 days; 0 for no flows.
static double ComputeXnpvAtRate(const double* values, const double* dates, int32_t count, double rate)
{
    double sum = 0.0;
    for (int32_t i = 0; i < count; i++) sum += values[i] / pow(1.0 + rate, (dates[i] - dates[0]) * (1.0 / 365.0));
    return sum;
}

// ---------------------------------------------------------------------------
// The rate solver: a change of sign is searched outwards from the guess in
// steps that double on the scale of ln(1 + rate), so the root nearest the
// guess is bracketed first; Newton steps then shrink the bracket, and a
// bisection takes over whenever a step leaves it or fails to halve |f|.
// ---------------------------------------------------------------------------

typedef double (*RateEquation)(const void* terms, double rate);

enum { RATE_SCAN_STEPS = 17, RATE_SOLVER_ITERATIONS = 1000 };

// The slope of the equation at the rate by a central difference.
static double MeasureRateSlope(RateEquation equation, const void* terms, double rate)
{
    double h = 1e-6 * fmax(fabs(rate), 1e-3);
    double lo = rate - h > -1.0 ? rate - h : rate;
    double hi = rate + h;
    return (equation(terms, hi) - equation(terms, lo)) / (hi - lo);
}

// Searches a bracket around the guess. 2 with an exact root in *a, 1 with
// a < b whose values differ in sign, 0 when none is found.
static int FindRateBracket(RateEquation equation, const void* terms, double guess, double atGuess, double* a,
                           double* fa, double* b, double* fb)
{
    double lastRate[2] = {guess, guess};
    double lastValue[2] = {atGuess, atGuess};
    int open[2] = {1, 1};
    double centre = log1p(guess);
    for (int k = 0; k < RATE_SCAN_STEPS && (open[0] || open[1]); k++) {
        double step = 0.002 * ldexp(1.0, k);
        for (int side = 0; side < 2; side++) {
            if (!open[side]) continue;
            double rate = expm1(side == 0 ? centre + step : centre - step);
            double value = rate > -1.0 && isfinite(rate) ? equation(terms, rate) : NAN;
            if (!isfinite(value)) {
                open[side] = 0;
                continue;
            }
            if (value == 0.0) {
                *a = rate;
                return 2;
            }
            if ((value < 0.0) != (lastValue[side] < 0.0)) {
                int rising = rate > lastRate[side];
                *a = rising ? lastRate[side] : rate;
                *fa = rising ? lastValue[side] : value;
                *b = rising ? rate : lastRate[side];
                *fb = rising ? value : lastValue[side];
                return 1;
            }
            lastRate[side] = rate;
            lastValue[side] = value;
        }
    }
    return 0;
}

// The root of the equation on rates above -1 nearest the guess: 1 and *root,
// or 0 when the equation has no change of sign there or fails to converge.
static int SolveRateEquation(RateEquation equation, const void* terms, double guess, double* root)
{
    if (!(guess > -1.0) || !isfinite(guess)) return 0;
    double atGuess = equation(terms, guess);
    if (atGuess == 0.0) {
        *root = guess;
        return 1;
    }
    if (!isfinite(atGuess)) return 0;
    double a, fa, b, fb;
    int found = FindRateBracket(equation, terms, guess, atGuess, &a, &fa, &b, &fb);
    if (found == 2) *root = a;
    if (found != 1) return found;

    double x = a - fa * (b - a) / (fb - fa);
    if (!(x > a && x < b)) x = 0.5 * (a + b);
    double fx = equation(terms, x);
    double previousSize = INFINITY;
    int converged = 0;
    for (int iteration = 0; iteration < RATE_SOLVER_ITERATIONS && !converged; iteration++) {
        if (fx == 0.0 || !isfinite(fx)) {
            converged = fx == 0.0;
            break;
        }
        if ((fx < 0.0) == (fa < 0.0)) {
            a = x;
            fa = fx;
        } else {
            b = x;
            fb = fx;
        }
        double next = NAN;
        if (fabs(fx) <= 0.5 * previousSize) {
            double slope = MeasureRateSlope(equation, terms, x);
            if (slope != 0.0 && isfinite(slope)) next = x - fx / slope;
        }
        if (!(next > a && next < b)) next = 0.5 * (a + b);
        previousSize = fabs(fx);
        converged = fabs(next - x) <= 1e-12 * fmax(fabs(next), 1e-6) || next == a || next == b;
        x = next;
        if (!converged) fx = equation(terms, x);
    }
    if (!converged) return 0;
    *root = x;
    return 1;
}

// ---------------------------------------------------------------------------
// Annuity functions
// ---------------------------------------------------------------------------

// The terms of the annuity equation that RATE solves.
struct AnnuityTerms {
    int32_t periods;
    double payment;
    double pv;
    double fv;
    int32_t type;
};

// The annuity equation divided by (1 + rate)^periods: the present value of
// all flows, which stays finite for the large rates the bracket search tries.
static double EvaluateAnnuityEquation(const void* data, double rate)
{
    const AnnuityTerms* t = (const AnnuityTerms*)data;
    if (rate == 0.0) return t->pv + t->payment * t->periods + t->fv;
    double exponent = -(double)t->periods * log1p(rate);
    double annuity = -expm1(exponent) / rate;
    return t->pv + t->payment * (1.0 + rate * t->type) * annuity + t->fv * exp(exponent);
}

CATALOGUE_ROUTINE(Fn_PV)
{
    double rate = args[0].number, term = args[1].number;
    double payment = FinancialNumber(&args[2], 0.0), fv = FinancialNumber(&args[3], 0.0);
    int32_t type = SaturateToInt32(FinancialNumber(&args[4], 0.0));
    if (rate == 0.0) {
        SetFiniteNumberValue(result, -(fv + payment * term));
        return;
    }
    double grown = GrowthMinusOne(rate, term);
    SetFiniteNumberValue(result, -(((1.0 + rate * type) * grown * payment / rate + fv) / (grown + 1.0)));
}

CATALOGUE_ROUTINE(Fn_FV)
{
    SetFiniteNumberValue(result, ComputeAnnuityFutureValue(args[0].number, SaturateToInt32(args[1].number),
                                                         FinancialNumber(&args[2], 0.0),
                                                         FinancialNumber(&args[3], 0.0),
                                                         SaturateToInt32(FinancialNumber(&args[4], 0.0))));
}

CATALOGUE_ROUTINE(Fn_PMT)
{
    SetFiniteNumberValue(result, ComputeAnnuityPayment(args[0].number, SaturateToInt32(args[1].number),
                                                     FinancialNumber(&args[2], 0.0), FinancialNumber(&args[3], 0.0),
                                                     SaturateToInt32(FinancialNumber(&args[4], 0.0))));
}

CATALOGUE_ROUTINE(Fn_NPER)
{
    double rate = args[0].number, payment = args[1].number, pv = args[2].number;
    double fv = FinancialNumber(&args[3], 0.0);
    int32_t type = SaturateToInt32(FinancialNumber(&args[4], 0.0));
    if (rate == 0.0) {
        SetFiniteNumberValue(result, -(pv + fv) / payment);
        return;
    }
    double q = (1.0 + rate * type) * payment;
    SetFiniteNumberValue(result, log((q - fv * rate) / (q + pv * rate)) / log1p(rate));
}

CATALOGUE_ROUTINE(Fn_RATE)
{
    AnnuityTerms terms = {SaturateToInt32(args[0].number), args[1].number, args[2].number,
                          FinancialNumber(&args[3], 0.0), SaturateToInt32(FinancialNumber(&args[4], 0.0))};
    double rate;
    if (!SolveRateEquation(EvaluateAnnuityEquation, &terms, FinancialNumber(&args[5], 0.1), &rate)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, rate);
}

// Reads the rate, period, term, pv, fv and type arguments of IPMT and PPMT.
struct PaymentPartArguments {
    double rate;
    int32_t period;
    int32_t periods;
    double pv;
    double fv;
    int32_t type;
};

static PaymentPartArguments ReadPaymentPartArguments(const CellValue* args)
{
    PaymentPartArguments a = {args[0].number,
                              SaturateToInt32(args[1].number),
                              SaturateToInt32(args[2].number),
                              args[3].number,
                              FinancialNumber(&args[4], 0.0),
                              SaturateToInt32(FinancialNumber(&args[5], 0.0))};
    return a;
}

CATALOGUE_ROUTINE(Fn_IPMT)
{
    PaymentPartArguments a = ReadPaymentPartArguments(args);
    SetFiniteNumberValue(result, ComputeInterestPart(a.rate, a.period, a.periods, a.pv, a.fv, a.type));
}

CATALOGUE_ROUTINE(Fn_PPMT)
{
    PaymentPartArguments a = ReadPaymentPartArguments(args);
    SetFiniteNumberValue(result, ComputePrincipalPart(a.rate, a.period, a.periods, a.pv, a.fv, a.type));
}

CATALOGUE_ROUTINE(Fn_ISPMT)
{
    double rate = args[0].number, period = args[1].number, term = args[2].number, pv = args[3].number;
    if (term == 0.0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, -((term - period) * pv * rate / term));
}

enum CumulativePart { CUMULATIVE_INTEREST = 0, CUMULATIVE_PRINCIPAL = 1 };

// The interest or principal paid over the periods first to last of a loan:
// the principal is the fall of the balance, so any span costs the same.
static void ComputeCumulativePart(const CellValue* args, CellValue* result, CumulativePart part)
{
    double rate = args[0].number, pv = args[2].number;
    int32_t periods = SaturateToInt32(args[1].number);
    int32_t first = SaturateToInt32(args[3].number), last = SaturateToInt32(args[4].number);
    int32_t type = SaturateToInt32(args[5].number);
    if (first < 1 || last < first || last > periods) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    double payment = ComputeAnnuityPayment(rate, periods, pv, 0.0, type);
    double principal = ComputeLoanBalance(rate, periods, pv, last) - ComputeLoanBalance(rate, periods, pv, first - 1);
    if (part == CUMULATIVE_PRINCIPAL) {
        SetFiniteNumberValue(result, principal);
    } else {
        SetFiniteNumberValue(result, payment * ((double)last - first + 1.0) - principal);
    }
}

CATALOGUE_ROUTINE(Fn_CUMIPMT)
{
    ComputeCumulativePart(args, result, CUMULATIVE_INTEREST);
}

CATALOGUE_ROUTINE(Fn_CUMPRINC)
{
    ComputeCumulativePart(args, result, CUMULATIVE_PRINCIPAL);
}

// ---------------------------------------------------------------------------
// Cash flows
// ---------------------------------------------------------------------------

// Collects the numbers of one argument into a fresh list; 1, or 0 with the
// list freed and the error that stopped the collection in *error.
static int CollectCashFlows(const CellValue* arg, EvalContext* context, int numbersOnly, NumberList* list,
                            CellValue* error)
{
    NumberList fresh = {};
    *list = fresh;
    list->numbersOnly = numbersOnly;
    list->stopAtError = 1;
    CollectNumbers(arg, context->sheet, list);
    if (list->error.type == VAL_ERROR) {
        *error = list->error;
        FreeAndNull(&list->values);
        return 0;
    }
    return 1;
}

// The flows of IRR, discounted by whole periods from the first.
struct CashFlows {
    const double* values;
    int32_t count;
};

static double EvaluateCashFlowEquation(const void* data, double rate)
{
    const CashFlows* flows = (const CashFlows*)data;
    double logGrowth = log1p(rate), sum = 0.0;
    for (int32_t k = 0; k < flows->count; k++) sum += flows->values[k] * exp(-(k + 1.0) * logGrowth);
    return sum;
}

CATALOGUE_ROUTINE(Fn_NPV)
{
    double rate = args[0].number;
    NumberList list = {};
    list.numbersOnly = 1;
    list.stopAtError = 1;
    if (!AppendSlotNumbers(args, 1, 29, context->sheet, &list, result)) return;
    double sum = 0.0;
    for (int32_t k = 0; k < list.count; k++) sum += list.values[k] / pow(1.0 + rate, k + 1.0);
    FreeAndNull(&list.values);
    SetFiniteNumberValue(result, sum);
}

CATALOGUE_ROUTINE(Fn_IRR)
{
    NumberList list;
    CellValue error;
    if (!CollectCashFlows(&args[0], context, 1, &list, &error)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    CashFlows flows = {list.values, list.count};
    double rate;
    int solved = SolveRateEquation(EvaluateCashFlowEquation, &flows, FinancialNumber(&args[1], 0.1), &rate);
    FreeAndNull(&list.values);
    if (solved) {
        SetFiniteNumberValue(result, rate);
    } else {
        SetErrorValue(result, ERR_NUM);
    }
}

CATALOGUE_ROUTINE(Fn_MIRR)
{
    NumberList list;
    if (!CollectCashFlows(&args[0], context, 1, &list, result)) return;
    double financeRate = args[1].number, reinvestRate = args[2].number;
    // Each flow is moved by its position in the whole list: income forward to
    // the last period at the reinvestment rate, outlay back to the first at
    // the finance rate.
    double income = 0.0, outlay = 0.0;
    int32_t incomeCount = 0, outlayCount = 0, n = list.count;
    for (int32_t k = 0; k < n; k++) {
        double value = list.values[k];
        if (value >= 0.0) {
            incomeCount++;
            income += value * pow(1.0 + reinvestRate, (double)(n - 1 - k));
        } else {
            outlayCount++;
            outlay += value / pow(1.0 + financeRate, (double)k);
        }
    }
    FreeAndNull(&list.values);
    if (incomeCount == 0 || outlayCount == 0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, pow(-income / outlay, 1.0 / (n - 1)) - 1.0);
}

// Gathers the values and dates of XNPV and XIRR: equal counts of at least
// two, dates truncated and none before the first. 1 with both lists owned by
// the caller; 0 with the error written and nothing held.
static int CollectDatedFlows(const CellValue* valuesArg, const CellValue* datesArg, EvalContext* context,
                             NumberList* values, NumberList* dates, CellValue* result)
{
    if (!CollectCashFlows(valuesArg, context, 0, values, result)) return 0;
    if (!CollectCashFlows(datesArg, context, 0, dates, result)) {
        FreeAndNull(&values->values);
        return 0;
    }
    int valid = dates->count >= 2 && values->count == dates->count;
    for (int32_t i = 0; valid && i < dates->count; i++) {
        dates->values[i] = trunc(dates->values[i]);
        if (dates->values[i] < dates->values[0]) valid = 0;
    }
    if (!valid) {
        FreeAndNull(&values->values);
        FreeAndNull(&dates->values);
        SetErrorValue(result, ERR_NUM);
    }
    return valid;
}

CATALOGUE_ROUTINE(Fn_XNPV)
{
    NumberList values, dates;
    if (!CollectDatedFlows(&args[1], &args[2], context, &values, &dates, result)) return;
    double sum = ComputeXnpvAtRate(values.values, dates.values, values.count, args[0].number);
    FreeAndNull(&values.values);
    FreeAndNull(&dates.values);
    SetFiniteNumberValue(result, sum);
}

CATALOGUE_ROUTINE(Fn_XIRR)
{
    double rate = FinancialNumber(&args[2], 0.1);
    NumberList values, dates;
    if (!CollectDatedFlows(&args[0], &args[1], context, &values, &dates, result)) return;
    int positive = 0, negative = 0;
    for (int32_t i = 0; i < values.count; i++) {
        if (values.values[i] > 0.0) positive = 1;
        if (values.values[i] < 0.0) negative = 1;
    }
    int solved = 0;
    if (positive && negative) {
        double h = 0.1;
        for (int iteration = 0; iteration < 100; iteration++) {
            double f = ComputeXnpvAtRate(values.values, dates.values, values.count, rate);
            if (fabs(f) < 1e-7) {
                solved = 1;
                break;
            }
            double lo = ComputeXnpvAtRate(values.values, dates.values, values.count, rate - h);
            double hi = ComputeXnpvAtRate(values.values, dates.values, values.count, rate + h);
            if (hi == lo) break;
            rate -= 2.0 * h * f / (hi - lo);
            h *= 0.25;
        }
    }
    FreeAndNull(&values.values);
    FreeAndNull(&dates.values);
    if (solved) {
        SetFiniteNumberValue(result, rate);
    } else {
        SetErrorValue(result, ERR_NUM);
    }
}

CATALOGUE_ROUTINE(Fn_FVSCHEDULE)
{
    CellValue schedule = {};
    CoerceValue(&args[1], &schedule, VAL_ARRAY, context);
    if (schedule.type != VAL_ARRAY) {
        if (schedule.type == VAL_ERROR) {
            *result = schedule;
        } else {
            FreeCellValue(&schedule);
            SetErrorValue(result, ERR_VALUE);
        }
        return;
    }
    double value = args[0].number;
    int32_t count = (int32_t)schedule.array.rows * schedule.array.columns;
    int done = 0;
    for (int32_t i = 0; i < count && !done; i++) {
        const CellValue* item = &schedule.array.items[i];
        if (item->type == VAL_EMPTY) continue;
        if (item->type == VAL_NUMBER) {
            value *= 1.0 + item->number;
        } else if (item->type == VAL_ERROR) {
            *result = *item;
            done = 1;
        } else {
            SetErrorValue(result, ERR_VALUE);
            done = 1;
        }
    }
    FreeCellValue(&schedule);
    if (!done) SetFiniteNumberValue(result, value);
}

// ---------------------------------------------------------------------------
// Rate conversions
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_EFFECT)
{
    double nominal = args[0].number;
    int32_t periods = SaturateToInt32(args[1].number);
    if (!(nominal > 0.0) || periods < 1) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, pow(1.0 + nominal / periods, periods) - 1.0);
}

CATALOGUE_ROUTINE(Fn_NOMINAL)
{
    double effective = args[0].number, periods = args[1].number;
    if (!(effective > 0.0) || !(periods >= 1.0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, periods * (pow(1.0 + effective, 1.0 / periods) - 1.0));
}
