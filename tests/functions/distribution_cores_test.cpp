// The distribution cores called directly: gamma and log-gamma, the normal
// distribution function, the incomplete gamma and beta functions and their
// tails, and the binomial and Poisson terms.
#include "functions/statistics.h"
#include "tests/common/routine_support.h"

namespace {

// Checks the numeric cores against exact values, independent constants and identities, such as two
// tails adding up to one or a cumulative value growing by the next term. The cores are called
// straight, with no argument lists or cell values in between, so a failure here points at the
// numerics and not at argument handling. No state passes from one test to the next.
class DistributionCoresTest : public ModelTest {};

TEST_F(DistributionCoresTest, GammaAndLogGamma)
{
    // Gamma(n) is (n - 1)!, so 5 gives 4! = 24 and 14 gives 13! = 6227020800. Whole arguments up
    // to 14 must be exact, hence the comparison without a tolerance.
    EXPECT_EQ(24.0, ComputeGamma(5));
    EXPECT_EQ(6227020800.0, ComputeGamma(14));
    EXPECT_NEAR(87178291200.0, ComputeGamma(15), 87178291200.0 * 1e-13);  // from the approximation
    EXPECT_NEAR(1.7724538509055160273, ComputeGamma(0.5), 1e-14);
    EXPECT_NEAR(11899423.083962248, ComputeGamma(11.5), 11899423.083962248 * 1e-14);
    EXPECT_EQ(0.0, ComputeGammaLn(1));
    EXPECT_EQ(0.0, ComputeGammaLn(2));
    struct Case {
        double x, lnGamma;
    };
    static const Case cases[] = {
        {142, 560.16905403727304}, {1e5, 1051287.7089736569}, {1e-8, 18.420680738180209},
        {3.7, 1.4280723266653881}, {1e300, 6.8977552789821371e302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // The tolerance scales with the value, since the results run from about 1.43 to 6.9e302
        // and one absolute bound could not fit both.
        EXPECT_NEAR(c.lnGamma, ComputeGammaLn(c.x), fabs(c.lnGamma) * 1e-13);
    }
}

TEST_F(DistributionCoresTest, TailsAreComplementaryAndStartAtOne)
{
    EXPECT_EQ(0.5, ComputeNormalCdf(0));
    for (double z : {0.1, 1.0, 4.5, 12.0}) {
        SCOPED_TRACE(z);
        EXPECT_NEAR(1.0, ComputeNormalCdf(z) + ComputeNormalCdf(-z), 1e-15);
    }
    EXPECT_EQ(1.0, ComputeChiUpperTail(0, 1));
    EXPECT_EQ(1.0, ComputeChiUpperTail(0, 7));
    EXPECT_EQ(1.0, ComputeFUpperTail(0, 1, 2));
    EXPECT_EQ(0.5, ComputeTUpperTail(0, 9));
    EXPECT_NEAR(1 - ComputeTUpperTail(1.3, 9), ComputeTUpperTail(-1.3, 9), 1e-15);
    EXPECT_NEAR(1.0, ComputeBetaCdf(1, 2, 3), 1e-15);
    // For whole parameters this is a binomial tail: at least 2 successes in 4 fair trials, (6 + 4
    // + 1) / 16.
    EXPECT_NEAR(11.0 / 16, ComputeBetaCdf(0.5, 2, 3), 1e-15);

    struct Case {
        double a, b, x;
    };
    // Small, moderate and very large parameters on both sides of the mean.
    static const Case cases[] = {
        {0.3, 0.2, 0.01}, {2, 5, 0.9}, {40, 40, 0.5}, {1e4, 2e4, 0.34}, {1e8, 1e8, 0.5}, {5e10, 0.5, 0.99999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        double lower, upper;
        ComputeIncompleteBeta(c.x, 1 - c.x, c.a, c.b, &lower, &upper);
        ASSERT_TRUE(lower >= 0 && lower <= 1);
        EXPECT_NEAR(1.0, lower + upper, 1e-15);
        // The shape is reused as the gamma parameter and x becomes a factor of 0.5 + x on the
        // mean: 0.01 gives 0.51 times the mean, 0.9 gives 1.4 times.
        ComputeIncompleteGamma(c.a, c.a * (1 + c.x - 0.5), &lower, &upper);
        ASSERT_TRUE(lower >= 0 && lower <= 1);
        EXPECT_NEAR(1.0, lower + upper, 1e-15);
    }
    double lower, upper;
    ComputeIncompleteBeta(0.5, 0.5, 1e8, 1e8, &lower, &upper);
    EXPECT_NEAR(0.5, lower, 1e-12);
    ComputeIncompleteGamma(1, 1e6, &lower, &upper);
    EXPECT_EQ(0.0, upper);  // underflows to 0, not to a failure
    EXPECT_EQ(1.0, lower);
}

TEST_F(DistributionCoresTest, DiscreteTermsAddUpToOne)
{
    for (double n : {1.0, 50.0, 3000.0}) {
        for (double p : {0.001, 0.3, 0.999}) {
            SCOPED_TRACE(std::to_string(n) + " " + std::to_string(p));
            double sum = 0;
            for (double k = 0; k <= n; k++) sum += ComputeBinomialDensity(k, n, p, 1 - p);
            EXPECT_NEAR(1.0, sum, 1e-12);
            // A tolerance of 0 demands exactly 1 at k = n, not a sum that comes close.
            EXPECT_NEAR(1.0, ComputeBinomialCdf(n, n, p), 0);
            EXPECT_NEAR(ComputeBinomialCdf(floor(n / 2), n, p) + ComputeBinomialDensity(floor(n / 2) + 1, n, p, 1 - p),
                        ComputeBinomialCdf(floor(n / 2) + 1, n, p), 1e-13);
        }
    }
    for (double m : {0.01, 7.5, 5000.0}) {
        SCOPED_TRACE(m);
        double sum = 0;
        // The bound lies far past the mean, so the terms left out are negligible: m = 0.01 still
        // sums k up to 100, and m = 5000 goes beyond 100000.
        for (double k = 0; k < 20 * m + 100; k++) sum += ComputePoissonDensity(k, m);
        EXPECT_NEAR(1.0, sum, 1e-12);
        EXPECT_NEAR(ComputePoissonCdf(floor(m), m) + ComputePoissonDensity(floor(m) + 1, m),
                    ComputePoissonCdf(floor(m) + 1, m), 1e-13);
    }
}

}  // namespace
