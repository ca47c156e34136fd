#pragma once
// Base of every object that needs the controller that owns it (web pages,
// form actions, the protocol handler, the server connection).  The
// controller is borrowed: it outlives everything that derives from here.

class pk_proxy;

class pk_generic {
public:
    explicit pk_generic(pk_proxy* owner) : owner(owner) {}
    virtual ~pk_generic() { owner = nullptr; }

    pk_generic(const pk_generic&) = delete;
    pk_generic& operator=(const pk_generic&) = delete;

protected:
    pk_proxy* owner;  // borrowed, never deleted here
};
