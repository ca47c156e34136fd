#pragma once
// Transports of the e-paper ports: the board's SPI master and GPIO lines for
// port 0, FT4222H USB bridges (interface A SPI master, interface B GPIO) for
// the other ports, and the owner that finds the bridges and routes every SPI
// and GPIO call by transport id (0 the board, 1 and up the bridges).
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "ft4222.h"
#include "rc_spi.h"

class pk_gpio;

class epdc_interface {
public:
    epdc_interface(unsigned char id, long long serial) : id_(id), serial_(serial) {}
    virtual ~epdc_interface() = default;
    epdc_interface(const epdc_interface&) = delete;
    epdc_interface& operator=(const epdc_interface&) = delete;

    unsigned char id() const { return id_; }
    long long serial() const { return serial_; }

    virtual bool completeInitialized() const { return false; }
    virtual bool initSpiMaster(unsigned locationId, bool fast) = 0;
    virtual bool initGpio(unsigned locationId) = 0;
    virtual bool gpioRead(unsigned pin) = 0;
    virtual bool gpioWrite(unsigned pin, int value) = 0;
    virtual void readSpi(unsigned short* word) = 0;
    virtual void writeSpiBuf(unsigned short* words, unsigned count) = 0;
    virtual unsigned pinHdc() const = 0;
    virtual unsigned pinRst() const = 0;
    virtual unsigned pinSpiEna() const = 0;
    virtual bool reInitSpiMasterFast() = 0;

protected:
    unsigned char id_;
    long long serial_;
};

// One FT4222H bridge.  GPIO pins: 0 host data/command, 1 reset, 2 SPI
// enable (low selects the controller), 3 unused.  The bridge's own slave
// select frames every transfer, so it has no chip-select pin.
class epdc_interface_ft4222h : public epdc_interface {
public:
    enum { PIN_HDC = 0, PIN_RST = 1, PIN_SPI_ENA = 2, PIN_COUNT = 4 };
    // Largest piece of one SPI write transaction.
    enum { MAX_WRITE_PIECE = 32768 };

    epdc_interface_ft4222h(unsigned char id, long long serial) : epdc_interface(id, serial) {}
    ~epdc_interface_ft4222h() override;

    bool completeInitialized() const override { return spi_ != nullptr && gpio_ != nullptr; }
    bool initSpiMaster(unsigned locationId, bool fast) override;
    bool initGpio(unsigned locationId) override;
    bool gpioRead(unsigned pin) override;
    bool gpioWrite(unsigned pin, int value) override;
    void readSpi(unsigned short* word) override;
    void writeSpiBuf(unsigned short* words, unsigned count) override;
    unsigned pinHdc() const override { return PIN_HDC; }
    unsigned pinRst() const override { return PIN_RST; }
    unsigned pinSpiEna() const override { return PIN_SPI_ENA; }
    bool reInitSpiMasterFast() override { return initSpiMaster(spiLocation_, true); }

private:
    void closeSpi();
    void closeGpio();

    FT_HANDLE spi_ = nullptr;
    FT_HANDLE gpio_ = nullptr;
    unsigned spiLocation_ = 0;
};

// One owner exists per process: the routing functions reach it without
// context.  A second one is created inactive (active() false, a log line) and
// has no part in the routing.  Its lock covers the bridge list and every
// transfer through a bridge, so powering down on one thread never frees a
// bridge that another thread is talking through.
class epdc_interfaces {
public:
    typedef void (*notify_fn)(epdc_interface*);

    epdc_interfaces(pk_gpio* gpio, notify_fn notify);
    bool active() const { return instance_.load() == this; }
    ~epdc_interfaces();
    epdc_interfaces(const epdc_interfaces&) = delete;
    epdc_interfaces& operator=(const epdc_interfaces&) = delete;

    bool setSpi(const tString& device, unsigned speed);
    unsigned spiSpeed_Hz() const;
    void closeSpi();
    bool spiIsOpen() const;
    void spiDummyCommunication();
    bool spiInit();

    // The bridge with that serial; one is added when there is none.
    epdc_interface* getIfaceBySerial(long long serial);
    epdc_interface* getIfaceById(unsigned char id) const;
    // all: deletes every bridge; otherwise only those not completely open.
    void clearInterfaces(bool all);
    // Finds the bridges, opens both sides of each and reports every complete
    // one through the notification callback.  The callback runs after this
    // object's lock is released (it may take the caller's locks); the
    // bridges it is given live until the next powerDown, which the caller
    // must not run meanwhile on another thread.
    void powerUp();
    void powerDown();

    // Routing by transport id; without an instance: false, 0 or nothing.
    static bool getGpio(unsigned char port, unsigned pin);
    static void setGpio(unsigned char port, unsigned pin, int value);
    static void readSpi(unsigned char port, unsigned short* word);
    static void writeSpi(unsigned char port, unsigned short word);
    static void writeSpiBuf(unsigned char port, unsigned short* words, unsigned count);
    static bool reInitFast(unsigned char port);

private:
    unsigned char newId() const;
    // powerUp's search and opening, under the lock; false when the bridges
    // could not be listed.
    bool openBridges();
    epdc_interface* findLocked(unsigned char id) const;

    mutable std::recursive_mutex lock_;
    std::vector<std::unique_ptr<epdc_interface>> bridges_;
    pk_gpio* gpio_;  // borrowed from the port manager's owner for this object's lifetime
    std::unique_ptr<rc_spi> spi_;
    notify_fn notify_;

    // The active transports (set and cleared by them), for the routing
    // functions the command layer calls by transport id.
    static std::atomic<epdc_interfaces*> instance_;
};
