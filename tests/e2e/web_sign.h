#pragma once
// A sign for whole-program tests: ovra on the simulated board with a work
// directory and a root prefix of its own, users seeded into its
// configuration, and a real HTTPS client that logs them in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ovra_process.h"
#include "testsupport/temp_dir.h"
#include "web_client.h"

namespace e2e {

// A user of the seeded configuration.  Its passphrase is stored in the
// legacy SHA-1 form, which the store takes and upgrades.
struct SignUser {
    std::string name;
    int role;
    unsigned long rights;
    std::string password;
};

class WebSign : public ::testing::Test {
protected:
    WebSign();

    // Writes work/cfg.xml: settings (elements of <ovra>) before the users.
    void seed(const std::string& settings, const std::vector<SignUser>& users);
    // Starts the program on the simulated board; environment adds to the
    // board's.  A fatal failure unless it was started.
    void launch(const std::vector<std::string>& environment = {});
    // launch() serving the web interface on webPorts_, and the wait for it.
    void start(const std::vector<std::string>& environment = {});
    // The session cookie of a seeded user.  A failed log-in is a fatal
    // failure: in SetUp() it keeps the test body from running.
    std::string sessionOf(const std::string& user);
    // SIGTERM, and a fatal failure unless the program ends with status 0.
    void stopCleanly(int timeoutMs);
    // The wait for an end the program came to itself; a fatal failure
    // unless it ends with status 0.
    void endsCleanly(int timeoutMs);

    std::string output() const { return ovra_->output(); }
    // The configuration file as it stands now.
    std::string config() const;
    // The handle of the listed user named name, from the user table the
    // session of cookie sees; empty when it shows none.
    std::string handleOf(const std::string& cookie, const std::string& name) const;

    testsupport::TempDir dir_;
    const std::string root_;
    const std::string work_;
    const int port_;
    // OVRA_WEB_PORTS: the HTTPS port, and a plain HTTP one where a test adds it.
    std::string webPorts_;
    WebClient web_;
    std::unique_ptr<OvraProcess> ovra_;

private:
    std::vector<SignUser> users_;
};

} // namespace e2e
