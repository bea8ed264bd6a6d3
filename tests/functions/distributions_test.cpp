// The probability distributions and their inverses through their catalogue
// routines: independent reference values across small, moderate and large
// parameters and both tails, the argument checks, and inverse round trips.
#include "tests/functions/statistics_test_support.h"

class DistributionsTest : public StatisticsTest {};

TEST_F(DistributionsTest, DistributionsMatchReferenceValues)
{
    static const std::vector<StatCase> cases = {
        {L"NORMSDIST", {N(-37)}, Num(5.7255712225245768e-300)},
        {L"NORMSDIST", {N(-10)}, Num(7.6198530241605261e-24)},
        {L"NORMSDIST", {N(-1.5)}, Num(0.066807201268858066)},
        {L"NORMSDIST", {N(0)}, Num(0.5)},
        {L"NORMSDIST", {N(0.5)}, Num(0.6914624612740131)},
        {L"NORMSDIST", {N(3)}, Num(0.99865010196836991)},
        {L"NORMSDIST", {N(8)}, Num(0.99999999999999938)},
        {L"NORMDIST", {N(42), N(40), N(1.5), L(1)}, Num(0.90878878027413213)},
        {L"NORMDIST", {N(42), N(40), N(1.5), L(0)}, Num(0.10934004978399575)},
        {L"LOGNORMDIST", {N(3.5), N(1.2), N(0.8)}, Num(0.52629266062955368)},
        {L"CHIDIST", {N(3.84), N(1)}, Num(0.050043521248705103)},
        {L"CHIDIST", {N(0.001), N(1)}, Num(0.97477287936996039)},
        {L"CHIDIST", {N(1e-05), N(2)}, Num(0.99999500001249998)},
        {L"CHIDIST", {N(20), N(3)}, Num(0.00016974243555282643)},
        {L"CHIDIST", {N(300), N(280)}, Num(0.19659594734850895)},
        {L"CHIDIST", {N(1500), N(1000)}, Num(1.0454640385979657e-22)},
        {L"CHIDIST", {N(1005000), N(1000000)}, Num(0.00020767800946703003)},
        {L"CHIDIST", {N(50), N(10)}, Num(2.6690834249044956e-7)},
        {L"CHIDIST", {N(0.001), N(100)}, Num(1.0)},
        {L"GAMMADIST", {N(1), N(1), N(1), L(1)}, Num(0.63212055882855768)},
        {L"GAMMADIST", {N(0.01), N(0.5), N(2), L(1)}, Num(0.079655674554057964)},
        {L"GAMMADIST", {N(150), N(100), N(1), L(1)}, Num(0.99999407545966452)},
        {L"GAMMADIST", {N(10), N(9), N(2), L(0)}, Num(0.032639019674079372)},
        {L"GAMMADIST", {N(1e-05), N(0.1), N(1), L(1)}, Num(0.3323984050405033)},
        {L"GAMMADIST", {N(2), N(3), N(1), L(0)}, Num(0.27067056647322538)},
        {L"GAMMADIST", {N(5000), N(4000), N(1), L(1)}, Num(1.0)},
        {L"GAMMALN", {N(0.5)}, Num(0.57236494292470009)},
        {L"GAMMALN", {N(1)}, Num(0.0)},
        {L"GAMMALN", {N(142)}, Num(560.16905403727304)},
        {L"GAMMALN", {N(100000)}, Num(1051287.7089736569)},
        {L"GAMMALN", {N(1e-08)}, Num(18.420680738180209)},
        {L"GAMMALN", {N(14)}, Num(22.552163853123423)},
        {L"GAMMALN", {N(15)}, Num(25.191221182738682)},
        {L"GAMMALN", {N(3.7)}, Num(1.4280723266653881)},
        {L"BETADIST", {N(0.5), N(2.5), N(3.5)}, Num(0.66976527263135502)},
        {L"BETADIST", {N(2), N(8), N(10), N(1), N(3)}, Num(0.6854705810546875)},
        {L"BETADIST", {N(0.001), N(0.5), N(0.5)}, Num(0.020135041633377491)},
        {L"BETADIST", {N(0.999), N(2), N(3)}, Num(0.999999996003)},
        {L"BETADIST", {N(0.3), N(200), N(500)}, Num(0.79962082517316043)},
        {L"BETADIST", {N(0.49), N(3000), N(3000)}, Num(0.060656763529347602)},
        {L"TDIST", {N(1.96), N(60), N(2)}, Num(0.054644929736529251)},
        {L"TDIST", {N(1), N(10), N(1)}, Num(0.17044656615102994)},
        {L"TDIST", {N(3), N(283), N(2)}, Num(0.0029401284716081674)},
        {L"TDIST", {N(5), N(1000), N(1)}, Num(3.3836281823243152e-7)},
        {L"TDIST", {N(40), N(3), N(2)}, Num(3.4380680789158528e-5)},
        {L"TDIST", {N(0.5), N(1000000), N(2)}, Num(0.61707518747237139)},
        {L"TDIST", {N(2), N(1000000000000.0), N(2)}, Num(0.045500263896628369)},
        {L"FDIST", {N(2.5), N(5), N(10)}, Num(0.10200227664426979)},
        {L"FDIST", {N(0.001), N(1), N(2)}, Num(0.97764490829950521)},
        {L"FDIST", {N(50), N(2), N(30)}, Num(2.8032932816176417e-10)},
        {L"FDIST", {N(1.1), N(1000), N(2000)}, Num(0.039641590308738902)},
        {L"FDIST", {N(3.3), N(7), N(7)}, Num(0.068931420909924035)},
        {L"FDIST", {N(0.2), N(3), N(1)}, Num(0.88863284528591614)},
        {L"BINOMDIST", {N(3), N(10), N(0.3), L(0)}, Num(0.266827932)},
        {L"BINOMDIST", {N(3), N(10), N(0.3), L(1)}, Num(0.64961071840000003)},
        {L"BINOMDIST", {N(500), N(1000), N(0.5), L(1)}, Num(0.5126125090891804)},
        {L"BINOMDIST", {N(50), N(2000), N(0.01), L(0)}, Num(6.1493172139095176e-9)},
        {L"BINOMDIST", {N(9990), N(10000), N(0.999), L(0)}, Num(0.12517263665023893)},
        {L"BINOMDIST", {N(12), N(40), N(0.35), L(1)}, Num(0.3143137404091725)},
        {L"NEGBINOMDIST", {N(10), N(5), N(0.25)}, Num(0.05504866037517786)},
        {L"NEGBINOMDIST", {N(0), N(3), N(0.5)}, Num(0.125)},
        {L"NEGBINOMDIST", {N(500), N(100), N(0.2)}, Num(0.00082360047499059124)},
        {L"HYPGEOMDIST", {N(1), N(4), N(8), N(20)}, Num(0.36326109391124871)},
        {L"HYPGEOMDIST", {N(50), N(100), N(500), N(1000)}, Num(0.083892092092813033)},
        {L"HYPGEOMDIST", {N(0), N(10), N(5), N(50)}, Num(0.31056278200456871)},
        {L"POISSON", {N(2), N(5), L(1)}, Num(0.12465201948308114)},
        {L"POISSON", {N(200), N(150), L(0)}, Num(1.5038027878284029e-5)},
        {L"POISSON", {N(171), N(150), L(1)}, Num(0.95811021988482732)},
        {L"POISSON", {N(1000), N(1000), L(1)}, Num(0.50840936716850599)},
        {L"POISSON", {N(2), N(3), L(0)}, Num(0.22404180765538774)},
        {L"EXPONDIST", {N(0.2), N(10), L(0)}, Num(1.3533528323661269)},
        {L"EXPONDIST", {N(1e-10), N(1), L(1)}, Num(9.9999999995e-11)},
        {L"WEIBULL", {N(105), N(20), N(100), L(1)}, Num(0.92958139006927678)},
        {L"WEIBULL", {N(105), N(20), N(100), L(0)}, Num(0.035588864024504382)},
        {L"LOGNORMDIST", {N(1e-5), N(0), N(1)}, Num(5.6779792968410048e-31)},
        {L"LOGNORMDIST", {N(1e4), N(1), N(2)}, Num(0.99997979913343572)},
        {L"WEIBULL", {N(1e-4), N(0.5), N(3), L(1)}, Num(0.0057568680540016566)},
        {L"WEIBULL", {N(50), N(3), N(10), L(0)}, Num(3.8748154746283957e-54)},
        {L"EXPONDIST", {N(30), N(2), L(1)}, Num(1.0)},
        {L"EXPONDIST", {N(300), N(2), L(0)}, Num(5.3007931060086216e-261)},
    };
    RunStatCases(cases, 1e-9);
}

TEST_F(DistributionsTest, InversesMatchReferenceValues)
{
    static const std::vector<StatCase> cases = {
        {L"NORMSINV", {N(1e-300)}, Num(-37.047096299361199)},
        {L"NORMSINV", {N(1e-10)}, Num(-6.3613409024040562)},
        {L"NORMSINV", {N(0.025)}, Num(-1.9599639845400542)},
        {L"NORMSINV", {N(0.3)}, Num(-0.52440051270804082)},
        {L"NORMSINV", {N(0.975)}, Num(1.9599639845400539)},
        {L"NORMSINV", {N(0.999999999999)}, Num(7.0344869100478352)},
        {L"NORMINV", {N(0.975), N(100), N(15)}, Num(129.39945976810081)},
        {L"LOGINV", {N(0.039084), N(3.5), N(1.2)}, Num(4.0000252186806354)},
        {L"CHIINV", {N(0.05), N(1)}, Num(3.8414588206941259)},
        {L"CHIINV", {N(1e-10), N(3)}, Num(49.542155927523666)},
        {L"CHIINV", {N(0.999), N(10)}, Num(1.4787434638356653)},
        {L"CHIINV", {N(0.5), N(1000000)}, Num(999999.33333341235)},
        {L"CHIINV", {N(0.01), N(300)}, Num(359.90642595033488)},
        {L"GAMMAINV", {N(0.5), N(2), N(1)}, Num(1.6783469900166607)},
        {L"GAMMAINV", {N(0.068094), N(9), N(2)}, Num(10.000011191437178)},
        {L"GAMMAINV", {N(1e-08), N(0.5), N(1)}, Num(7.8539816339744838e-17)},
        {L"GAMMAINV", {N(0.99), N(1000), N(0.5)}, Num(537.5164160432175)},
        {L"BETAINV", {N(0.9), N(5), N(2), N(0), N(1)}, Num(0.90740474108687126)},
        {L"BETAINV", {N(0.3), N(0.5), N(0.5), N(0), N(1)}, Num(0.20610737385376342)},
        {L"BETAINV", {N(1e-06), N(0.7), N(3), N(0), N(1)}, Num(8.1878067970207319e-10)},
        {L"BETAINV", {N(0.5), N(300), N(700), N(0), N(1)}, Num(0.29986661939179131)},
        {L"BETAINV", {N(0.2), N(2), N(3), N(1), N(5)}, Num(1.849268513111805)},
        {L"TINV", {N(0.05), N(10)}, Num(2.2281388519862747)},
        {L"TINV", {N(1e-08), N(5)}, Num(71.693502769820865)},
        {L"TINV", {N(0.5), N(300)}, Num(0.67530841630736582)},
        {L"TINV", {N(0.9), N(1)}, Num(0.15838444032453626)},
        {L"TINV", {N(0.01), N(1000000)}, Num(2.5758342201053341)},
        {L"FINV", {N(0.01), N(6), N(4)}, Num(15.20686486115753)},
        {L"FINV", {N(0.5), N(1), N(1)}, Num(1.0)},
        {L"FINV", {N(1e-06), N(10), N(20)}, Num(13.094480421231728)},
        {L"FINV", {N(0.999), N(3), N(50)}, Num(0.0080215932666636638)},
        {L"CONFIDENCE", {N(0.05), N(2.5), N(50)}, Num(0.69295191217483896)},
        {L"NORMINV", {N(1e-12), N(-3), N(0.5)}, Num(-6.517241912650566)},
        {L"LOGINV", {N(0.999), N(0), N(3)}, Num(10622.15208179779)},
        {L"BETAINV", {N(0.999999), N(2), N(0.3)}, Num(1.0)},
        {L"GAMMAINV", {N(1e-12), N(10000), N(1)}, Num(9312.6289698542264)},
        {L"CRITBINOM", {N(1000), N(0.3), N(0.05)}, Num(276)},
        {L"CRITBINOM", {N(100), N(0.01), N(0.999)}, Num(5)},
        {L"CRITBINOM", {N(250), N(0.97), N(0.5)}, Num(243)},
        {L"CRITBINOM", {N(40), N(0.5), N(0.001)}, Num(10)},
    };
    RunStatCases(cases, 1e-7);
}

TEST_F(DistributionsTest, ArgumentChecksAndBoundaries)
{
    static const std::vector<StatCase> cases = {
        {L"NORMSINV", {N(0.5)}, Num(0)},
        {L"NORMSINV", {N(1.5)}, Err(ERR_NUM)},
        {L"NORMSINV", {N(0)}, Err(ERR_NUM)},  // no finite z
        {L"NORMSINV", {N(1)}, Err(ERR_NUM)},
        {L"NORMINV", {N(0.975), N(100), N(0)}, Err(ERR_NUM)},
        {L"NORMINV", {N(0.975), N(100), N(1e-6)}, Num(100.0000019599640)},
        {L"LOGINV", {N(0), N(0), N(1)}, Err(ERR_NUM)},
        {L"CONFIDENCE", {N(1), N(1), N(1)}, Err(ERR_NUM)},
        {L"CONFIDENCE", {N(0.05), N(2.5), N(0.9)}, Err(ERR_NUM)},
        {L"TDIST", {N(1.96), N(60), N(3)}, Err(ERR_NUM)},
        {L"TDIST", {N(-1), N(10), N(2)}, Err(ERR_NUM)},
        {L"TDIST", {N(0), N(10), N(2)}, Num(1)},
        {L"TDIST", {N(1), N(0.5), N(1)}, Err(ERR_NUM)},
        {L"TINV", {N(0), N(5)}, Err(ERR_NUM)},
        {L"TINV", {N(1), N(5)}, Num(0)},
        {L"CHIDIST", {N(0), N(5)}, Num(1)},
        {L"CHIDIST", {N(-1), N(5)}, Err(ERR_NUM)},
        {L"CHIDIST", {N(1), N(2e11)}, Err(ERR_NUM)},
        {L"CHIINV", {N(0.5), N(0.5)}, Err(ERR_NUM)},  // 0 degrees once truncated
        {L"CHIINV", {N(0), N(3)}, Err(ERR_NUM)},
        {L"CHIINV", {N(1), N(3)}, Num(0)},
        {L"FDIST", {N(0), N(3), N(4)}, Num(1)},
        {L"FDIST", {N(1), N(0), N(4)}, Err(ERR_NUM)},
        {L"FINV", {N(0), N(3), N(4)}, Err(ERR_NUM)},
        {L"FINV", {N(1), N(3), N(4)}, Num(0)},
        {L"GAMMAINV", {N(0), N(2), N(1)}, Num(0)},
        {L"GAMMAINV", {N(1), N(2), N(1)}, Err(ERR_NUM)},
        {L"GAMMAINV", {N(0.5), N(0), N(1)}, Err(ERR_NUM)},
        {L"GAMMADIST", {N(0), N(0.5), N(1), L(0)}, Err(ERR_NUM)},  // infinite density
        {L"GAMMADIST", {N(0), N(1), N(2), L(0)}, Num(0.5)},
        {L"GAMMADIST", {N(-1), N(1), N(2), L(1)}, Err(ERR_NUM)},
        {L"GAMMALN", {N(0)}, Err(ERR_NUM)},
        {L"GAMMALN", {N(-1)}, Err(ERR_NUM)},
        {L"BINOMDIST", {N(3), N(2), N(0.5), L(0)}, Err(ERR_NUM)},
        {L"BINOMDIST", {N(0), N(0), N(0.3), L(1)}, Num(1)},
        {L"BINOMDIST", {N(2), N(5), N(0), L(0)}, Num(0)},
        {L"BINOMDIST", {N(5), N(5), N(1), L(0)}, Num(1)},
        {L"BINOMDIST", {N(4), N(5), N(1), L(1)}, Num(0)},
        {L"BINOMDIST", {N(2), N(5), N(1.5), L(1)}, Err(ERR_NUM)},
        {L"NEGBINOMDIST", {N(0), N(0), N(0.5)}, Err(ERR_NUM)},
        {L"NEGBINOMDIST", {N(0), N(3), N(1)}, Num(1)},
        {L"HYPGEOMDIST", {N(5), N(4), N(8), N(20)}, Err(ERR_NUM)},
        {L"HYPGEOMDIST", {N(8), N(20), N(8), N(20)}, Num(1)},
        {L"POISSON", {N(2.9), N(3), L(0)}, Num(0.22404180765538774)},  // k is truncated to 2
        {L"POISSON", {N(2), N(0), L(0)}, Err(ERR_NUM)},
        {L"POISSON", {N(-1), N(3), L(1)}, Err(ERR_NUM)},
        {L"CRITBINOM", {N(6), N(0.5), N(0.75)}, Num(4)},
        {L"CRITBINOM", {N(0), N(0.5), N(0.9)}, Num(0)},
        {L"CRITBINOM", {N(10), N(0.5), N(1)}, Num(10)},
        {L"CRITBINOM", {N(10), N(0.5), N(0)}, Num(0)},
        {L"CRITBINOM", {N(10), N(1), N(0.5)}, Num(10)},
        {L"CRITBINOM", {N(10), N(0.5), N(1.5)}, Err(ERR_NUM)},
        {L"BETAINV", {N(0.5), N(2), N(3), N(1), N(1)}, Err(ERR_NUM)},
        {L"BETAINV", {N(0), N(2), N(3)}, Err(ERR_NUM)},
        {L"BETAINV", {N(1), N(2), N(3), N(1), N(5)}, Num(5)},
        {L"BETADIST", {N(4), N(2), N(3), N(1), N(3)}, Err(ERR_NUM)},
        {L"BETADIST", {N(1), N(2), N(3)}, Num(1)},
        {L"BETADIST", {N(0.5), N(0), N(3)}, Err(ERR_NUM)},
        {L"WEIBULL", {N(0), N(1), N(1), L(0)}, Num(1)},
        {L"WEIBULL", {N(0), N(0.5), N(1), L(0)}, Err(ERR_NUM)},
        {L"EXPONDIST", {N(1), N(0), L(1)}, Err(ERR_NUM)},
        {L"LOGNORMDIST", {N(0), N(0), N(1)}, Err(ERR_NUM)},
        {L"STANDARDIZE", {N(42), N(40), N(0)}, Err(ERR_NUM)},
    };
    RunStatCases(cases, 1e-9);
}

// Each inverse applied to its distribution's value gives back the argument.
TEST_F(DistributionsTest, InversesUndoTheirDistributions)
{
    struct RoundTrip {
        const wchar_t* distribution;
        const wchar_t* inverse;
        std::vector<double> parameters;   // after x
        int cumulativeFlag;               // the distribution takes TRUE after its parameters
        std::vector<double> xs;
    };
    static const RoundTrip trips[] = {
        {L"NORMDIST", L"NORMINV", {3, 2}, 1, {-20, -1, 2.9, 3.1, 15}},
        {L"LOGNORMDIST", L"LOGINV", {0.5, 0.25}, 0, {0.8, 1.6, 4}},
        {L"CHIDIST", L"CHIINV", {1}, 0, {0.001, 1, 20, 90}},
        {L"CHIDIST", L"CHIINV", {500}, 0, {380, 500, 700}},
        {L"GAMMADIST", L"GAMMAINV", {0.3, 4}, 1, {1e-6, 0.5, 30}},
        {L"GAMMADIST", L"GAMMAINV", {250, 0.1}, 1, {20, 25, 30}},
        {L"BETADIST", L"BETAINV", {0.4, 0.6}, 0, {1e-6, 0.3, 0.999}},
        {L"BETADIST", L"BETAINV", {40, 3}, 0, {0.7, 0.93, 0.995}},
        {L"FDIST", L"FINV", {4, 9}, 0, {0.05, 1, 12}},
        {L"FDIST", L"FINV", {300, 2}, 0, {0.5, 3, 40}},
    };
    for (const RoundTrip& trip : trips) {
        for (double x : trip.xs) {
            SCOPED_TRACE(std::to_string(x) + " " + std::string(trip.inverse, trip.inverse + wcslen(trip.inverse)));
            std::vector<StatArg> args = {N(x)};
            for (double p : trip.parameters) args.push_back(N(p));
            if (trip.cumulativeFlag) args.push_back(L(1));
            CellValue probability = CallStatistic(trip.distribution, args);
            ASSERT_EQ(VAL_NUMBER, probability.type);
            args[0] = N(probability.number);
            if (trip.cumulativeFlag) args.pop_back();
            CellValue back = CallStatistic(trip.inverse, args);
            ExpectStatValue(back, Num(x), 1e-7);
        }
    }
    // TINV takes the two-tailed probability of TDIST.
    for (double t : {0.01, 1.5, 30.0}) {
        SCOPED_TRACE(t);
        CellValue p = CallStatistic(L"TDIST", {N(t), N(7), N(2)});
        ASSERT_EQ(VAL_NUMBER, p.type);
        CellValue back = CallStatistic(L"TINV", {N(p.number), N(7)});
        ExpectStatValue(back, Num(t), 1e-7);
    }
}

// CRITBINOM against a direct search over the cumulative sums.
TEST_F(DistributionsTest, CritbinomIsTheSmallestCountReachingAlpha)
{
    for (int n : {1, 7, 30, 200}) {
        for (double p : {0.01, 0.3, 0.5, 0.97}) {
            for (double alpha : {0.001, 0.25, 0.5, 0.9, 0.999}) {
                SCOPED_TRACE(std::to_string(n) + " " + std::to_string(p) + " " + std::to_string(alpha));
                double sum = 0, coefficient = 1;
                int expected = n;
                for (int k = 0; k <= n; k++) {
                    if (k > 0) coefficient = coefficient * (n - k + 1) / k;
                    sum += coefficient * pow(p, k) * pow(1 - p, n - k);
                    if (sum >= alpha) {
                        expected = k;
                        break;
                    }
                }
                CellValue result = CallStatistic(L"CRITBINOM", {N(n), N(p), N(alpha)});
                ExpectStatValue(result, Num(expected), 0);
            }
        }
    }
}

TEST_F(DistributionsTest, FormulasThroughTheInterpreter)
{
    static const std::vector<FormulaCase> cases = {
        {L"=NORMDIST(42,40,1.5,TRUE)", Num(0.9087887802741321)},
        {L"=NORMDIST(42,40,1.5,FALSE)", Num(0.10934004978399575)},
        {L"=EXPONDIST(0.2,10,FALSE)", Num(1.353352832366127)},
        {L"=BETADIST(2,8,10,1,3)", Num(0.6854705810546875)},
        {L"=POISSON(2,5,TRUE)", Num(0.12465201948308113)},
        {L"=GAMMAINV(0.068094,9,2)", Num(10.000011191437181)},
        {L"=FINV(0.01,6,4)", Num(15.20686486115753)},
        {L"=CHIINV(0.05,1)", Num(3.8414588206941259)},
        {L"=NORMSINV(0.5)", Num(0)},
        {L"=NORMSINV(1.5)", Err(ERR_NUM)},
        {L"=TDIST(-1,10,2)", Err(ERR_NUM)},
        {L"=TDIST(1.96,60,2)", Num(0.054644929736529251)},
        {L"=TINV(0.05,10)", Num(2.2281388519862747)},
        {L"=CONFIDENCE(0.05,2.5,50)", Num(0.69295191217483896)},
        {L"=GAMMALN(142)", Num(560.16905403727304)},
        {L"=BINOMDIST(3,2,0.5,FALSE)", Err(ERR_NUM)},
        {L"=CRITBINOM(6,0.5,0.75)", Num(4)},
        {L"=HYPGEOMDIST(1,4,8,20)", Num(0.36326109391124871)},
        {L"=NORMSDIST({0,1})", Num(0.5)},  // outside an array formula the first element
        {L"=CHIDIST(3.84,1)", Num(0.050043521248705103)},
    };
    RunFormulaCases(cases, 1e-7);
}
