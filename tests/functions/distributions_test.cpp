// The probability distributions and their inverses through their catalogue
// routines: independent reference values across small, moderate and large
// parameters and both tails, the argument checks, and inverse round trips.
#include "functions/statistics.h"
#include "tests/common/routine_support.h"

namespace {

// Drives the distribution routines by their catalogue names, first against tables of reference
// values and then against each other. The tables pair a name and an argument list with an expected
// number or error. The later tests need no constants: they feed a distribution's result to its
// inverse, or compare CRITBINOM with a plain summation. The last test sends a selection of the
// same calls through formula text, so a failure only there points at parsing or argument passing
// and not at the numerics.
class DistributionsTest : public ModelTest {};

// Distribution values are held to 1e-9, tighter than the 1e-7 used for the inverses, which are
// compared on the argument they recover.
TEST_F(DistributionsTest, DistributionsMatchReferenceValues)
{
    // Several rows can be checked by hand. NORMDIST(42,40,1.5) is the normal value at z = 2 / 1.5
    // = 1.333. BETADIST(2,8,10,1,3) first maps 2 onto (2 - 1) / (3 - 1) = 0.5.
    // HYPGEOMDIST(1,4,8,20) is 8 * 220 / 4845 = 0.36326. NEGBINOMDIST(0,3,0.5) is 0.5^3 = 0.125.
    // WEIBULL(105,20,100,TRUE) is 1 - exp(-1.05^20). The flag at the end of some argument lists
    // selects the cumulative value when TRUE and the density or single term when FALSE.
    static const std::vector<CatalogueCase> cases = {
        {L"NORMSDIST", {NumArg(-37)}, IsNumber(5.7255712225245768e-300)},
        {L"NORMSDIST", {NumArg(-10)}, IsNumber(7.6198530241605261e-24)},
        {L"NORMSDIST", {NumArg(-1.5)}, IsNumber(0.066807201268858066)},
        {L"NORMSDIST", {NumArg(0)}, IsNumber(0.5)},
        {L"NORMSDIST", {NumArg(0.5)}, IsNumber(0.6914624612740131)},
        {L"NORMSDIST", {NumArg(3)}, IsNumber(0.99865010196836991)},
        {L"NORMSDIST", {NumArg(8)}, IsNumber(0.99999999999999938)},
        {L"NORMDIST", {NumArg(42), NumArg(40), NumArg(1.5), BoolArg(1)}, IsNumber(0.90878878027413213)},
        {L"NORMDIST", {NumArg(42), NumArg(40), NumArg(1.5), BoolArg(0)}, IsNumber(0.10934004978399575)},
        {L"LOGNORMDIST", {NumArg(3.5), NumArg(1.2), NumArg(0.8)}, IsNumber(0.52629266062955368)},
        {L"CHIDIST", {NumArg(3.84), NumArg(1)}, IsNumber(0.050043521248705103)},
        {L"CHIDIST", {NumArg(0.001), NumArg(1)}, IsNumber(0.97477287936996039)},
        {L"CHIDIST", {NumArg(1e-05), NumArg(2)}, IsNumber(0.99999500001249998)},
        {L"CHIDIST", {NumArg(20), NumArg(3)}, IsNumber(0.00016974243555282643)},
        {L"CHIDIST", {NumArg(300), NumArg(280)}, IsNumber(0.19659594734850895)},
        {L"CHIDIST", {NumArg(1500), NumArg(1000)}, IsNumber(1.0454640385979657e-22)},
        {L"CHIDIST", {NumArg(1005000), NumArg(1000000)}, IsNumber(0.00020767800946703003)},
        {L"CHIDIST", {NumArg(50), NumArg(10)}, IsNumber(2.6690834249044956e-7)},
        {L"CHIDIST", {NumArg(0.001), NumArg(100)}, IsNumber(1.0)},
        {L"GAMMADIST", {NumArg(1), NumArg(1), NumArg(1), BoolArg(1)}, IsNumber(0.63212055882855768)},
        {L"GAMMADIST", {NumArg(0.01), NumArg(0.5), NumArg(2), BoolArg(1)}, IsNumber(0.079655674554057964)},
        {L"GAMMADIST", {NumArg(150), NumArg(100), NumArg(1), BoolArg(1)}, IsNumber(0.99999407545966452)},
        {L"GAMMADIST", {NumArg(10), NumArg(9), NumArg(2), BoolArg(0)}, IsNumber(0.032639019674079372)},
        {L"GAMMADIST", {NumArg(1e-05), NumArg(0.1), NumArg(1), BoolArg(1)}, IsNumber(0.3323984050405033)},
        {L"GAMMADIST", {NumArg(2), NumArg(3), NumArg(1), BoolArg(0)}, IsNumber(0.27067056647322538)},
        {L"GAMMADIST", {NumArg(5000), NumArg(4000), NumArg(1), BoolArg(1)}, IsNumber(1.0)},
        {L"GAMMALN", {NumArg(0.5)}, IsNumber(0.57236494292470009)},
        {L"GAMMALN", {NumArg(1)}, IsNumber(0.0)},
        {L"GAMMALN", {NumArg(142)}, IsNumber(560.16905403727304)},
        {L"GAMMALN", {NumArg(100000)}, IsNumber(1051287.7089736569)},
        {L"GAMMALN", {NumArg(1e-08)}, IsNumber(18.420680738180209)},
        {L"GAMMALN", {NumArg(14)}, IsNumber(22.552163853123423)},
        {L"GAMMALN", {NumArg(15)}, IsNumber(25.191221182738682)},
        {L"GAMMALN", {NumArg(3.7)}, IsNumber(1.4280723266653881)},
        {L"BETADIST", {NumArg(0.5), NumArg(2.5), NumArg(3.5)}, IsNumber(0.66976527263135502)},
        {L"BETADIST", {NumArg(2), NumArg(8), NumArg(10), NumArg(1), NumArg(3)}, IsNumber(0.6854705810546875)},
        {L"BETADIST", {NumArg(0.001), NumArg(0.5), NumArg(0.5)}, IsNumber(0.020135041633377491)},
        {L"BETADIST", {NumArg(0.999), NumArg(2), NumArg(3)}, IsNumber(0.999999996003)},
        {L"BETADIST", {NumArg(0.3), NumArg(200), NumArg(500)}, IsNumber(0.79962082517316043)},
        {L"BETADIST", {NumArg(0.49), NumArg(3000), NumArg(3000)}, IsNumber(0.060656763529347602)},
        {L"TDIST", {NumArg(1.96), NumArg(60), NumArg(2)}, IsNumber(0.054644929736529251)},
        {L"TDIST", {NumArg(1), NumArg(10), NumArg(1)}, IsNumber(0.17044656615102994)},
        {L"TDIST", {NumArg(3), NumArg(283), NumArg(2)}, IsNumber(0.0029401284716081674)},
        {L"TDIST", {NumArg(5), NumArg(1000), NumArg(1)}, IsNumber(3.3836281823243152e-7)},
        {L"TDIST", {NumArg(40), NumArg(3), NumArg(2)}, IsNumber(3.4380680789158528e-5)},
        {L"TDIST", {NumArg(0.5), NumArg(1000000), NumArg(2)}, IsNumber(0.61707518747237139)},
        {L"TDIST", {NumArg(2), NumArg(1000000000000.0), NumArg(2)}, IsNumber(0.045500263896628369)},
        {L"FDIST", {NumArg(2.5), NumArg(5), NumArg(10)}, IsNumber(0.10200227664426979)},
        {L"FDIST", {NumArg(0.001), NumArg(1), NumArg(2)}, IsNumber(0.97764490829950521)},
        {L"FDIST", {NumArg(50), NumArg(2), NumArg(30)}, IsNumber(2.8032932816176417e-10)},
        {L"FDIST", {NumArg(1.1), NumArg(1000), NumArg(2000)}, IsNumber(0.039641590308738902)},
        {L"FDIST", {NumArg(3.3), NumArg(7), NumArg(7)}, IsNumber(0.068931420909924035)},
        {L"FDIST", {NumArg(0.2), NumArg(3), NumArg(1)}, IsNumber(0.88863284528591614)},
        {L"BINOMDIST", {NumArg(3), NumArg(10), NumArg(0.3), BoolArg(0)}, IsNumber(0.266827932)},
        {L"BINOMDIST", {NumArg(3), NumArg(10), NumArg(0.3), BoolArg(1)}, IsNumber(0.64961071840000003)},
        {L"BINOMDIST", {NumArg(500), NumArg(1000), NumArg(0.5), BoolArg(1)}, IsNumber(0.5126125090891804)},
        {L"BINOMDIST", {NumArg(50), NumArg(2000), NumArg(0.01), BoolArg(0)}, IsNumber(6.1493172139095176e-9)},
        {L"BINOMDIST", {NumArg(9990), NumArg(10000), NumArg(0.999), BoolArg(0)}, IsNumber(0.12517263665023893)},
        {L"BINOMDIST", {NumArg(12), NumArg(40), NumArg(0.35), BoolArg(1)}, IsNumber(0.3143137404091725)},
        {L"NEGBINOMDIST", {NumArg(10), NumArg(5), NumArg(0.25)}, IsNumber(0.05504866037517786)},
        {L"NEGBINOMDIST", {NumArg(0), NumArg(3), NumArg(0.5)}, IsNumber(0.125)},
        {L"NEGBINOMDIST", {NumArg(500), NumArg(100), NumArg(0.2)}, IsNumber(0.00082360047499059124)},
        {L"HYPGEOMDIST", {NumArg(1), NumArg(4), NumArg(8), NumArg(20)}, IsNumber(0.36326109391124871)},
        {L"HYPGEOMDIST", {NumArg(50), NumArg(100), NumArg(500), NumArg(1000)}, IsNumber(0.083892092092813033)},
        {L"HYPGEOMDIST", {NumArg(0), NumArg(10), NumArg(5), NumArg(50)}, IsNumber(0.31056278200456871)},
        {L"POISSON", {NumArg(2), NumArg(5), BoolArg(1)}, IsNumber(0.12465201948308114)},
        {L"POISSON", {NumArg(200), NumArg(150), BoolArg(0)}, IsNumber(1.5038027878284029e-5)},
        {L"POISSON", {NumArg(171), NumArg(150), BoolArg(1)}, IsNumber(0.95811021988482732)},
        {L"POISSON", {NumArg(1000), NumArg(1000), BoolArg(1)}, IsNumber(0.50840936716850599)},
        {L"POISSON", {NumArg(2), NumArg(3), BoolArg(0)}, IsNumber(0.22404180765538774)},
        {L"EXPONDIST", {NumArg(0.2), NumArg(10), BoolArg(0)}, IsNumber(1.3533528323661269)},
        {L"EXPONDIST", {NumArg(1e-10), NumArg(1), BoolArg(1)}, IsNumber(9.9999999995e-11)},
        {L"WEIBULL", {NumArg(105), NumArg(20), NumArg(100), BoolArg(1)}, IsNumber(0.92958139006927678)},
        {L"WEIBULL", {NumArg(105), NumArg(20), NumArg(100), BoolArg(0)}, IsNumber(0.035588864024504382)},
        {L"LOGNORMDIST", {NumArg(1e-5), NumArg(0), NumArg(1)}, IsNumber(5.6779792968410048e-31)},
        {L"LOGNORMDIST", {NumArg(1e4), NumArg(1), NumArg(2)}, IsNumber(0.99997979913343572)},
        {L"WEIBULL", {NumArg(1e-4), NumArg(0.5), NumArg(3), BoolArg(1)}, IsNumber(0.0057568680540016566)},
        {L"WEIBULL", {NumArg(50), NumArg(3), NumArg(10), BoolArg(0)}, IsNumber(3.8748154746283957e-54)},
        {L"EXPONDIST", {NumArg(30), NumArg(2), BoolArg(1)}, IsNumber(1.0)},
        {L"EXPONDIST", {NumArg(300), NumArg(2), BoolArg(0)}, IsNumber(5.3007931060086216e-261)},
    };
    // Some rows depend on a tail being computed directly. CHIDIST(1500,1000) is about 1e-22, which
    // 1 minus the lower tail would turn into 0. EXPONDIST(1e-10,1,TRUE) is close to 1e-10, and
    // forming it as 1 - exp(-1e-10) would leave only about six correct digits, because doubles
    // just below 1 lie about 1.1e-16 apart.
    RunCatalogueCases(cases, 1e-9);
}

// The probability means a different thing per routine. NORMSINV, NORMINV, LOGINV, GAMMAINV and
// BETAINV take the lower tail, CHIINV and FINV the upper tail, and TINV both tails together, so
// TINV(0.05,10) leaves 0.025 on each side.
TEST_F(DistributionsTest, InversesMatchReferenceValues)
{
    // Checks by hand: NORMINV(0.975,100,15) is 100 + 15 * 1.95996 = 129.3995, and
    // CONFIDENCE(0.05,2.5,50) is 1.95996 * 2.5 / sqrt(50) = 0.69295. TINV(0.9,1) is tan(0.05 * pi)
    // = 0.15838. CHIINV(0.5,1000000) is close to the degrees of freedom less 2/3, the usual
    // approximation of the median. GAMMAINV(1e-08,0.5,1) is near 7.9e-17, so a search that stops
    // on an absolute step would miss it.
    static const std::vector<CatalogueCase> cases = {
        {L"NORMSINV", {NumArg(1e-300)}, IsNumber(-37.047096299361199)},
        {L"NORMSINV", {NumArg(1e-10)}, IsNumber(-6.3613409024040562)},
        {L"NORMSINV", {NumArg(0.025)}, IsNumber(-1.9599639845400542)},
        {L"NORMSINV", {NumArg(0.3)}, IsNumber(-0.52440051270804082)},
        {L"NORMSINV", {NumArg(0.975)}, IsNumber(1.9599639845400539)},
        {L"NORMSINV", {NumArg(0.999999999999)}, IsNumber(7.0344869100478352)},
        {L"NORMINV", {NumArg(0.975), NumArg(100), NumArg(15)}, IsNumber(129.39945976810081)},
        {L"LOGINV", {NumArg(0.039084), NumArg(3.5), NumArg(1.2)}, IsNumber(4.0000252186806354)},
        {L"CHIINV", {NumArg(0.05), NumArg(1)}, IsNumber(3.8414588206941259)},
        {L"CHIINV", {NumArg(1e-10), NumArg(3)}, IsNumber(49.542155927523666)},
        {L"CHIINV", {NumArg(0.999), NumArg(10)}, IsNumber(1.4787434638356653)},
        {L"CHIINV", {NumArg(0.5), NumArg(1000000)}, IsNumber(999999.33333341235)},
        {L"CHIINV", {NumArg(0.01), NumArg(300)}, IsNumber(359.90642595033488)},
        {L"GAMMAINV", {NumArg(0.5), NumArg(2), NumArg(1)}, IsNumber(1.6783469900166607)},
        {L"GAMMAINV", {NumArg(0.068094), NumArg(9), NumArg(2)}, IsNumber(10.000011191437178)},
        {L"GAMMAINV", {NumArg(1e-08), NumArg(0.5), NumArg(1)}, IsNumber(7.8539816339744838e-17)},
        {L"GAMMAINV", {NumArg(0.99), NumArg(1000), NumArg(0.5)}, IsNumber(537.5164160432175)},
        {L"BETAINV", {NumArg(0.9), NumArg(5), NumArg(2), NumArg(0), NumArg(1)}, IsNumber(0.90740474108687126)},
        {L"BETAINV", {NumArg(0.3), NumArg(0.5), NumArg(0.5), NumArg(0), NumArg(1)}, IsNumber(0.20610737385376342)},
        {L"BETAINV", {NumArg(1e-06), NumArg(0.7), NumArg(3), NumArg(0), NumArg(1)}, IsNumber(8.1878067970207319e-10)},
        {L"BETAINV", {NumArg(0.5), NumArg(300), NumArg(700), NumArg(0), NumArg(1)}, IsNumber(0.29986661939179131)},
        {L"BETAINV", {NumArg(0.2), NumArg(2), NumArg(3), NumArg(1), NumArg(5)}, IsNumber(1.849268513111805)},
        {L"TINV", {NumArg(0.05), NumArg(10)}, IsNumber(2.2281388519862747)},
        {L"TINV", {NumArg(1e-08), NumArg(5)}, IsNumber(71.693502769820865)},
        {L"TINV", {NumArg(0.5), NumArg(300)}, IsNumber(0.67530841630736582)},
        {L"TINV", {NumArg(0.9), NumArg(1)}, IsNumber(0.15838444032453626)},
        {L"TINV", {NumArg(0.01), NumArg(1000000)}, IsNumber(2.5758342201053341)},
        {L"FINV", {NumArg(0.01), NumArg(6), NumArg(4)}, IsNumber(15.20686486115753)},
        {L"FINV", {NumArg(0.5), NumArg(1), NumArg(1)}, IsNumber(1.0)},
        {L"FINV", {NumArg(1e-06), NumArg(10), NumArg(20)}, IsNumber(13.094480421231728)},
        {L"FINV", {NumArg(0.999), NumArg(3), NumArg(50)}, IsNumber(0.0080215932666636638)},
        {L"CONFIDENCE", {NumArg(0.05), NumArg(2.5), NumArg(50)}, IsNumber(0.69295191217483896)},
        {L"NORMINV", {NumArg(1e-12), NumArg(-3), NumArg(0.5)}, IsNumber(-6.517241912650566)},
        {L"LOGINV", {NumArg(0.999), NumArg(0), NumArg(3)}, IsNumber(10622.15208179779)},
        {L"BETAINV", {NumArg(0.999999), NumArg(2), NumArg(0.3)}, IsNumber(1.0)},
        {L"GAMMAINV", {NumArg(1e-12), NumArg(10000), NumArg(1)}, IsNumber(9312.6289698542264)},
        {L"CRITBINOM", {NumArg(1000), NumArg(0.3), NumArg(0.05)}, IsNumber(276)},
        {L"CRITBINOM", {NumArg(100), NumArg(0.01), NumArg(0.999)}, IsNumber(5)},
        {L"CRITBINOM", {NumArg(250), NumArg(0.97), NumArg(0.5)}, IsNumber(243)},
        {L"CRITBINOM", {NumArg(40), NumArg(0.5), NumArg(0.001)}, IsNumber(10)},
    };
    // BETAINV(0.999999,2,0.3) expects 1.0 because the true answer lies only about 1e-20 below 1,
    // far less than the spacing of doubles there. The CRITBINOM rows take trials, success
    // probability and alpha, and answer with a whole count: 1000 trials at 0.3 have mean 300 and
    // deviation 14.5, so alpha 0.05 lands about 1.645 deviations lower, at 276.
    RunCatalogueCases(cases, 1e-7);
}

// Pins which edge arguments are errors and which have a defined value. A change to one of these
// limits alters what users see in cells, even when the values inside the range stay the same.
TEST_F(DistributionsTest, ArgumentChecksAndBoundaries)
{
    // The ends of the probability range differ by routine. CHIINV, FINV and TINV give 0 at
    // probability 1 and an error at 0, where the answer would be infinite. GAMMAINV works from the
    // lower tail, so 0 gives 0 and 1 is the error. BETAINV rejects 0 but returns the upper bound
    // at 1, here 5. At x = 0 a density may be finite or not: GAMMADIST with shape 1 and scale 2
    // gives 1 / 2, while shape 0.5 is infinite and therefore an error.
    static const std::vector<CatalogueCase> cases = {
        {L"NORMSINV", {NumArg(0.5)}, IsNumber(0)},
        {L"NORMSINV", {NumArg(1.5)}, IsError(ERR_NUM)},
        {L"NORMSINV", {NumArg(0)}, IsError(ERR_NUM)},  // no finite z
        {L"NORMSINV", {NumArg(1)}, IsError(ERR_NUM)},
        {L"NORMINV", {NumArg(0.975), NumArg(100), NumArg(0)}, IsError(ERR_NUM)},
        {L"NORMINV", {NumArg(0.975), NumArg(100), NumArg(1e-6)}, IsNumber(100.0000019599640)},
        {L"LOGINV", {NumArg(0), NumArg(0), NumArg(1)}, IsError(ERR_NUM)},
        {L"CONFIDENCE", {NumArg(1), NumArg(1), NumArg(1)}, IsError(ERR_NUM)},
        {L"CONFIDENCE", {NumArg(0.05), NumArg(2.5), NumArg(0.9)}, IsError(ERR_NUM)},
        {L"TDIST", {NumArg(1.96), NumArg(60), NumArg(3)}, IsError(ERR_NUM)},
        {L"TDIST", {NumArg(-1), NumArg(10), NumArg(2)}, IsError(ERR_NUM)},
        {L"TDIST", {NumArg(0), NumArg(10), NumArg(2)}, IsNumber(1)},
        {L"TDIST", {NumArg(1), NumArg(0.5), NumArg(1)}, IsError(ERR_NUM)},
        {L"TINV", {NumArg(0), NumArg(5)}, IsError(ERR_NUM)},
        {L"TINV", {NumArg(1), NumArg(5)}, IsNumber(0)},
        {L"CHIDIST", {NumArg(0), NumArg(5)}, IsNumber(1)},
        {L"CHIDIST", {NumArg(-1), NumArg(5)}, IsError(ERR_NUM)},
        {L"CHIDIST", {NumArg(1), NumArg(2e11)}, IsError(ERR_NUM)},
        {L"CHIINV", {NumArg(0.5), NumArg(0.5)}, IsError(ERR_NUM)},  // 0 degrees once truncated
        {L"CHIINV", {NumArg(0), NumArg(3)}, IsError(ERR_NUM)},
        {L"CHIINV", {NumArg(1), NumArg(3)}, IsNumber(0)},
        {L"FDIST", {NumArg(0), NumArg(3), NumArg(4)}, IsNumber(1)},
        {L"FDIST", {NumArg(1), NumArg(0), NumArg(4)}, IsError(ERR_NUM)},
        {L"FINV", {NumArg(0), NumArg(3), NumArg(4)}, IsError(ERR_NUM)},
        {L"FINV", {NumArg(1), NumArg(3), NumArg(4)}, IsNumber(0)},
        {L"GAMMAINV", {NumArg(0), NumArg(2), NumArg(1)}, IsNumber(0)},
        {L"GAMMAINV", {NumArg(1), NumArg(2), NumArg(1)}, IsError(ERR_NUM)},
        {L"GAMMAINV", {NumArg(0.5), NumArg(0), NumArg(1)}, IsError(ERR_NUM)},
        {L"GAMMADIST", {NumArg(0), NumArg(0.5), NumArg(1), BoolArg(0)}, IsError(ERR_NUM)},  // infinite density
        {L"GAMMADIST", {NumArg(0), NumArg(1), NumArg(2), BoolArg(0)}, IsNumber(0.5)},
        {L"GAMMADIST", {NumArg(-1), NumArg(1), NumArg(2), BoolArg(1)}, IsError(ERR_NUM)},
        {L"GAMMALN", {NumArg(0)}, IsError(ERR_NUM)},
        {L"GAMMALN", {NumArg(-1)}, IsError(ERR_NUM)},
        {L"BINOMDIST", {NumArg(3), NumArg(2), NumArg(0.5), BoolArg(0)}, IsError(ERR_NUM)},
        {L"BINOMDIST", {NumArg(0), NumArg(0), NumArg(0.3), BoolArg(1)}, IsNumber(1)},
        {L"BINOMDIST", {NumArg(2), NumArg(5), NumArg(0), BoolArg(0)}, IsNumber(0)},
        {L"BINOMDIST", {NumArg(5), NumArg(5), NumArg(1), BoolArg(0)}, IsNumber(1)},
        {L"BINOMDIST", {NumArg(4), NumArg(5), NumArg(1), BoolArg(1)}, IsNumber(0)},
        {L"BINOMDIST", {NumArg(2), NumArg(5), NumArg(1.5), BoolArg(1)}, IsError(ERR_NUM)},
        {L"NEGBINOMDIST", {NumArg(0), NumArg(0), NumArg(0.5)}, IsError(ERR_NUM)},
        {L"NEGBINOMDIST", {NumArg(0), NumArg(3), NumArg(1)}, IsNumber(1)},
        {L"HYPGEOMDIST", {NumArg(5), NumArg(4), NumArg(8), NumArg(20)}, IsError(ERR_NUM)},
        {L"HYPGEOMDIST", {NumArg(8), NumArg(20), NumArg(8), NumArg(20)}, IsNumber(1)},
        {L"POISSON", {NumArg(2.9), NumArg(3), BoolArg(0)}, IsNumber(0.22404180765538774)},  // k is truncated to 2
        {L"POISSON", {NumArg(2), NumArg(0), BoolArg(0)}, IsError(ERR_NUM)},
        {L"POISSON", {NumArg(-1), NumArg(3), BoolArg(1)}, IsError(ERR_NUM)},
        {L"CRITBINOM", {NumArg(6), NumArg(0.5), NumArg(0.75)}, IsNumber(4)},
        {L"CRITBINOM", {NumArg(0), NumArg(0.5), NumArg(0.9)}, IsNumber(0)},
        {L"CRITBINOM", {NumArg(10), NumArg(0.5), NumArg(1)}, IsNumber(10)},
        {L"CRITBINOM", {NumArg(10), NumArg(0.5), NumArg(0)}, IsNumber(0)},
        {L"CRITBINOM", {NumArg(10), NumArg(1), NumArg(0.5)}, IsNumber(10)},
        {L"CRITBINOM", {NumArg(10), NumArg(0.5), NumArg(1.5)}, IsError(ERR_NUM)},
        {L"BETAINV", {NumArg(0.5), NumArg(2), NumArg(3), NumArg(1), NumArg(1)}, IsError(ERR_NUM)},
        {L"BETAINV", {NumArg(0), NumArg(2), NumArg(3)}, IsError(ERR_NUM)},
        {L"BETAINV", {NumArg(1), NumArg(2), NumArg(3), NumArg(1), NumArg(5)}, IsNumber(5)},
        {L"BETADIST", {NumArg(4), NumArg(2), NumArg(3), NumArg(1), NumArg(3)}, IsError(ERR_NUM)},
        {L"BETADIST", {NumArg(1), NumArg(2), NumArg(3)}, IsNumber(1)},
        {L"BETADIST", {NumArg(0.5), NumArg(0), NumArg(3)}, IsError(ERR_NUM)},
        {L"WEIBULL", {NumArg(0), NumArg(1), NumArg(1), BoolArg(0)}, IsNumber(1)},
        {L"WEIBULL", {NumArg(0), NumArg(0.5), NumArg(1), BoolArg(0)}, IsError(ERR_NUM)},
        {L"EXPONDIST", {NumArg(1), NumArg(0), BoolArg(1)}, IsError(ERR_NUM)},
        {L"LOGNORMDIST", {NumArg(0), NumArg(0), NumArg(1)}, IsError(ERR_NUM)},
        {L"STANDARDIZE", {NumArg(42), NumArg(40), NumArg(0)}, IsError(ERR_NUM)},
    };
    // Degenerate counts are values, not errors: BINOMDIST(0,0,0.3,TRUE) is 1, and
    // BINOMDIST(5,5,1,FALSE) is 1 although it contains 0 to the power 0. CRITBINOM(6,0.5,0.75) is
    // 4, since the cumulative sums are 42/64 = 0.656 at 3 and 57/64 = 0.891 at 4. Truncation comes
    // before the range check, so CHIINV with 0.5 degrees fails as 0 degrees. The limits are not
    // shared: CHIDIST rejects 2e11 degrees, while TDIST accepts 1e12 in the reference table.
    RunCatalogueCases(cases, 1e-9);
}

// Each inverse applied to its distribution's value gives back the argument.
TEST_F(DistributionsTest, InversesUndoTheirDistributions)
{
    // One distribution and inverse pair with fixed parameters, tried at several arguments. Both
    // routines must take their parameters in the same order after the first argument, because the
    // test reuses one list for the two calls.
    struct RoundTrip {
        const wchar_t* distribution;
        const wchar_t* inverse;
        std::vector<double> parameters;   // after x
        int cumulativeFlag;               // the distribution takes TRUE after its parameters
        // Each x has to give a probability that still determines it. Where a lower tail rounds to
        // 1, the inverse has nothing left to recover x from.
        std::vector<double> xs;
    };
    // The arguments cover both sides of the centre. For NORMDIST with mean 3 and deviation 2, x =
    // 15 is z = 6: the probability lies about 1e-9 below 1, which still leaves enough digits for a
    // 1e-7 match. Going to z = 9 would round it to exactly 1. CHIDIST can go as far as 90 with one
    // degree of freedom because it returns the small upper tail itself.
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
            // The iterator pair narrows the wide name character by character for the trace, which
            // suits names made of plain ASCII letters.
            SCOPED_TRACE(std::to_string(x) + " " + std::string(trip.inverse, trip.inverse + wcslen(trip.inverse)));
            std::vector<RoutineArg> args = {NumArg(x)};
            for (double p : trip.parameters) args.push_back(NumArg(p));
            // The flag goes last, after the parameters, giving for example NORMDIST(15,3,2,TRUE).
            // Routines such as CHIDIST have no flag and must not receive one.
            if (trip.cumulativeFlag) args.push_back(BoolArg(1));
            CellValue probability = CallCatalogueRoutine(trip.distribution, args);
            // Stops here on an error value, since the number read next would mean nothing.
            ASSERT_EQ(VAL_NUMBER, probability.type);
            // Only the first argument changes: the probability takes the place of x and the
            // parameters stay put, so NORMDIST(15,3,2,TRUE) leads to NORMINV(p,3,2).
            args[0] = NumArg(probability.number);
            // The inverse takes no cumulative flag, so the argument added for the distribution has
            // to come off again.
            if (trip.cumulativeFlag) args.pop_back();
            CellValue back = CallCatalogueRoutine(trip.inverse, args);
            EXPECT_TRUE(ValueMatches(back, IsNumber(x), 1e-7));
        }
    }
    // TINV takes the two-tailed probability of TDIST.
    for (double t : {0.01, 1.5, 30.0}) {
        SCOPED_TRACE(t);
        // The final 2 asks for both tails. With 1 the probability would be half as large and TINV
        // would return a larger t than the one put in.
        CellValue p = CallCatalogueRoutine(L"TDIST", {NumArg(t), NumArg(7), NumArg(2)});
        ASSERT_EQ(VAL_NUMBER, p.type);
        CellValue back = CallCatalogueRoutine(L"TINV", {NumArg(p.number), NumArg(7)});
        EXPECT_TRUE(ValueMatches(back, IsNumber(t), 1e-7));
    }
}

// CRITBINOM against a direct search over the cumulative sums.
TEST_F(DistributionsTest, CritbinomIsTheSmallestCountReachingAlpha)
{
    // The grid includes lopsided cases at both ends: p = 0.01 with a small alpha is answered at
    // count 0, and p = 0.97 needs a count close to n.
    for (int n : {1, 7, 30, 200}) {
        for (double p : {0.01, 0.3, 0.5, 0.97}) {
            for (double alpha : {0.001, 0.25, 0.5, 0.9, 0.999}) {
                SCOPED_TRACE(std::to_string(n) + " " + std::to_string(p) + " " + std::to_string(alpha));
                // The coefficient starts as C(n, 0) = 1 and is carried along the loop, so no
                // factorial is needed.
                double sum = 0, coefficient = 1;
                // Stays at n if rounding keeps the full sum just short of alpha, as n is the
                // largest count possible.
                int expected = n;
                for (int k = 0; k <= n; k++) {
                    // Uses C(n, k) = C(n, k - 1) * (n - k + 1) / k. For n = 7 the values run 1, 7,
                    // then 7 * 6 / 2 = 21. Multiplying before dividing keeps small coefficients
                    // whole. Even at n = 200 the largest, about 9e58, is far within the range of a
                    // double.
                    if (k > 0) coefficient = coefficient * (n - k + 1) / k;
                    // The powers are taken directly, which limits how large n may grow here. At n
                    // = 200 and p = 0.97 the first term is 0.03^200, about 2.7e-305, just above
                    // the smallest normal double. A larger n would lose the early terms to
                    // underflow.
                    sum += coefficient * pow(p, k) * pow(1 - p, n - k);
                    // Reaching alpha exactly is enough. With n = 1, p = 0.5 and alpha = 0.5 the
                    // first sum is already 0.5, so the answer is 0 and not 1.
                    if (sum >= alpha) {
                        expected = k;
                        break;
                    }
                }
                CellValue result = CallCatalogueRoutine(L"CRITBINOM", {NumArg(n), NumArg(p), NumArg(alpha)});
                // The answer is a count, so a tolerance of 0 applies: being off by one is a
                // failure.
                EXPECT_TRUE(ValueMatches(result, IsNumber(expected), 0));
            }
        }
    }
}

// Repeats a selection of the catalogue rows as formula text, covering number and logical literals,
// omitted trailing arguments and errors raised by a routine.
TEST_F(DistributionsTest, FormulasThroughTheInterpreter)
{
    // The expected numbers are those of the direct calls, apart from last digits. NORMSDIST({0,1})
    // shows an array given where a single number is wanted: the result is the value at 0, which is
    // 0.5.
    static const std::vector<FormulaCase> cases = {
        {L"=NORMDIST(42,40,1.5,TRUE)", IsNumber(0.9087887802741321)},
        {L"=NORMDIST(42,40,1.5,FALSE)", IsNumber(0.10934004978399575)},
        {L"=EXPONDIST(0.2,10,FALSE)", IsNumber(1.353352832366127)},
        {L"=BETADIST(2,8,10,1,3)", IsNumber(0.6854705810546875)},
        {L"=POISSON(2,5,TRUE)", IsNumber(0.12465201948308113)},
        {L"=GAMMAINV(0.068094,9,2)", IsNumber(10.000011191437181)},
        {L"=FINV(0.01,6,4)", IsNumber(15.20686486115753)},
        {L"=CHIINV(0.05,1)", IsNumber(3.8414588206941259)},
        {L"=NORMSINV(0.5)", IsNumber(0)},
        {L"=NORMSINV(1.5)", IsError(ERR_NUM)},
        {L"=TDIST(-1,10,2)", IsError(ERR_NUM)},
        {L"=TDIST(1.96,60,2)", IsNumber(0.054644929736529251)},
        {L"=TINV(0.05,10)", IsNumber(2.2281388519862747)},
        {L"=CONFIDENCE(0.05,2.5,50)", IsNumber(0.69295191217483896)},
        {L"=GAMMALN(142)", IsNumber(560.16905403727304)},
        {L"=BINOMDIST(3,2,0.5,FALSE)", IsError(ERR_NUM)},
        {L"=CRITBINOM(6,0.5,0.75)", IsNumber(4)},
        {L"=HYPGEOMDIST(1,4,8,20)", IsNumber(0.36326109391124871)},
        {L"=NORMSDIST({0,1})", IsNumber(0.5)},  // outside an array formula the first element
        {L"=CHIDIST(3.84,1)", IsNumber(0.050043521248705103)},
    };
    // One tolerance serves the distributions and the inverses here, so it is the looser 1e-7 of
    // the inverse table.
    RunFormulaCases(cases, WholeFormulaRun(1e-7));
}

}  // namespace
