#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include <boost/any.hpp>

#include "vek/vector.h"

namespace strivalon {

class GameObject;

enum MessageType : int {
    MESSAGE_NONE = 0,
    MESSAGE_CONSTRUCT = 1,
    MESSAGE_UPDATE = 2,
    MESSAGE_KILL = 3,
    MESSAGE_DAMAGE = 4,
    MESSAGE_DESTROY = 5,
    MESSAGE_COLLIDE = 6,
    MESSAGE_ACCEL = 7,
    MESSAGE_CALL = 8,
};

// A pooled message. Messages belong to the pools of a messenger; queues only
// point at them and mark them in use while they wait there. The mark is
// atomic: a receiver on one worker clears it while the pool's owner may look.
class Message {
public:
    // The type is kept in the message: a receiver reads it without a call.
    explicit Message(int type = MESSAGE_NONE) : type_(type) {}
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    int getType() const { return type_; }
    virtual ~Message() = default;

    std::atomic<bool> inUse{false};

private:
    int type_;

public:
    GameObject* from = nullptr;
    GameObject* to = nullptr;
};

class ConstructMessage : public Message {
public:
    ConstructMessage() : Message(MESSAGE_CONSTRUCT) {}
};

class UpdateMessage : public Message {
public:
    UpdateMessage() : Message(MESSAGE_UPDATE) {}
};

class KillMessage : public Message {
public:
    KillMessage() : Message(MESSAGE_KILL) {}
};

class DamageMessage : public Message {
public:
    DamageMessage() : Message(MESSAGE_DAMAGE) {}
    float amount = 0.0f;
    GameObject* source = nullptr;
};

class DestroyMessage : public Message {
public:
    DestroyMessage() : Message(MESSAGE_DESTROY) {}
    int32_t value = 0;
};

class CollideMessage : public Message {
public:
    CollideMessage() : Message(MESSAGE_COLLIDE) {}
    vek::vector4 point;
    vek::vector4 normal;
    float distance = 0.0f;
    // Set by the messenger: `from` is a solid and no fragment (a fragment's
    // answer reads it without going to the sender).
    bool fromSolidBody = false;
};

class AccelMessage : public Message {
public:
    AccelMessage() : Message(MESSAGE_ACCEL) {}
    vek::vector4 vector;
};

class CallMessage : public Message {
public:
    CallMessage() : Message(MESSAGE_CALL) {}
    ~CallMessage() override { delete value; }
    std::string name;
    boost::any* value = nullptr;   // owned; null when the call carries no value
};

} // namespace strivalon
