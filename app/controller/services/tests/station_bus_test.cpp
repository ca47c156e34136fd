// What the controller offers a station-bus slave, with and without a
// running controller.
#include <fstream>
#include <sstream>

#include "controller_fixture.h"

namespace {

using controllertest::ControllerFixture;

// The fixture adds nothing. Only tests that call start() have a running controller.
class StationBus : public ControllerFixture {};

// Without a controller, each call gives a neutral answer: address 0, "no contact" and 120 for all
// three temperatures. The new address is dropped.
TEST_F(StationBus, NeutralAnswersWithoutController) {
    EXPECT_EQ(0, pk_proxy::kelos_getAddr());
    EXPECT_EQ("no contact", std::string(pk_proxy::kelos_lastContact()));
    double d1 = 0, d2 = 0;
    short caseTemperature = 0;
    pk_proxy::kelos_getTemeratures(&d1, &d2, &caseTemperature);
    EXPECT_EQ(120.0, d1);
    EXPECT_EQ(120.0, d2);
    EXPECT_EQ(120, caseTemperature);
    pk_proxy::kelos_setAddress(3);
    EXPECT_EQ(0, pk_proxy::kelos_getAddr());
}

TEST_F(StationBus, AddressIsSavedAndReadingsComeFromTheSystemState) {
    start();
    EXPECT_EQ("no contact", std::string(pk_proxy::kelos_lastContact()));
    // The address is saved to cfg.xml at once. The check looks for the quoted value "42" anywhere
    // in the file.
    pk_proxy::kelos_setAddress(42);
    EXPECT_EQ(42, pk_proxy::kelos_getAddr());
    std::ifstream in(work_ + "/cfg.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("\"42\"")) << text.str();

    // d2 comes from the second temperature value (-4.0), and the case temperature from the fourth
    // measurement argument (-7). A null d1 is accepted.
    pk_proxy::setTempertureMeasureValues(21.5, -4.0, 30.0, 31.0);
    pk_proxy::updateSystemStateMeasurement(200, 12000, 100, -7, 0, 0, 0);
    double d2 = 0;
    short caseTemperature = 0;
    pk_proxy::kelos_getTemeratures(nullptr, &d2, &caseTemperature);
    EXPECT_EQ(-4.0, d2);
    EXPECT_EQ(-7, caseTemperature);
}

} // namespace
