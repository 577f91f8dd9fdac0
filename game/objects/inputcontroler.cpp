/*
 * Turns a player's stick and buttons into ship actions, under one of fourteen button layouts. Each
 * update builds a movement vector from the held directions, looks up the layout's handler in a
 * table and lets it move, turn, lock on, fire and release the charge. Handlers keep no state of
 * their own: the hold counter and chord latch live in the ship and advance per call, so a handler
 * must run exactly once a frame.
 */
#include "game/objects/inputcontroler.h"

#include "arcade/frontend/operator_settings.h"
#include "game/frame/play/game_interface.h"
#include "game/objects/player.h"

namespace strivalon {

namespace {

// Sets w to 0, since the vector built in onUpdate carries w = 1 and a displacement must not.
void moveBy(Player& ship, const vek::vector4& m) { ship.move(vek::vector4(m.x, m.y, m.z, 0)); }

// Buttons 0..2 (and 3 for type 0) counted once a frame.
void countButtons(InputStream& in, Player& ship, int n) {
    // The handlers that use this call it before they ask for a chord in the same frame.
    for (int b = 0; b < n; ++b) ship.countButton(b, in.isHeld(b));
}

// The latch lets a held chord release the charge once.
bool chordFires(InputStream& in, Player& ship, int a, int b) {
    // Letting go of either button reopens the latch. It comes before the test, so a chord held for
    // ten frames gives true once, and again only after a release.
    if (!in.isHeld(a) || !in.isHeld(b)) ship.chordLatch = false;
    if (ship.chord(a, b) && !ship.chordLatch) {
        ship.chordLatch = true;
        return true;
    }
    return false;
}

// Both: the axis nearest the facing; one: a quarter turn that way.
void turnByButtons(InputStream& in, Player& ship, int left, int right) {
    const bool l = in.isHeld(left), r = in.isHeld(right);
    if (!l && !r) return;
    const vek::vector4& d = *ship.getDirection();
    vek::vector4 t(0, 0, 0, 0);
    if (l && r) {
        // 0.71 is just above the cosine of 45 degrees, so at most one axis fits. A facing of (0.8,
        // 0.6) picks +x; an exact diagonal picks none and t stays zero.
        if (d.x > 0.71f) t = vek::vector4(1, 0, 0, 0);
        else if (d.x < -0.71f) t = vek::vector4(-1, 0, 0, 0);
        else if (d.y > 0.71f) t = vek::vector4(0, 1, 0, 0);
        else if (d.y < -0.71f) t = vek::vector4(0, -1, 0, 0);
    } else {
        vek::matrix44 m;
        // The goal is relative to the present facing and computed anew on each call, so it moves
        // on as the ship turns.
        m.rotateZ(l ? 90.0f : -90.0f);
        t = vek::matrix44::transform(m, vek::vector4(d.x, d.y, d.z, 0));
    }
    ship.turnToward(t);
}

// Lock with L, fire with F, release the charge with both (types 1-7).
void lockFire(InputStream& in, Player& ship, int lockButton, int fireButton) {
    countButtons(in, ship, 3);
    // Asked before any action, but the charge is released last, after the laser has been stopped
    // or started.
    const bool charge = chordFires(in, ship, lockButton, fireButton);
    // Locking wins over firing: with both held the laser stops. If the lock button is let go while
    // fire is held, the laser starts and the rays go out in the same frame.
    if (in.isHeld(lockButton)) {
        ship.stopLaser();
        ship.lockOn();
    } else if (in.isHeld(fireButton)) {
        ship.startLaser();
    }
    if (in.isReleased(lockButton)) ship.fireRays();
    if (in.isReleased(fireButton)) ship.stopLaser();
    if (charge) ship.releaseCharge();
}

// The turn button turns after a short hold, and locks on whenever not firing (types 9-12).
void twoButton(InputStream& in, Player& ship, const vek::vector4& m, int fire, int turn, bool moveWhileTurning) {
    countButtons(in, ship, 2);
    const bool chord = ship.chord(0, 1);
    const bool charge = chordFires(in, ship, 0, 1);
    // Movement first, then the actions.
    bool moved = false;
    // A chord resets the hold count, so pressing both buttons for the charge does not turn the
    // ship.
    if (chord || !in.isHeld(turn)) {
        ship.turnHold = 0;
        moveBy(ship, m);
        // Frames 1 to 4 of a hold still move the ship; from the fifth on it turns, so a short tap
        // never changes the facing.
        moved = true;
    } else if (++ship.turnHold > 4) {
        ship.turnToward(m);
    } else {
        moveBy(ship, m);
        moved = true;
    }
    if (!moved && moveWhileTurning) moveBy(ship, m);
    // Leaving fire alone is what locks on; the next press sends the rays and starts the laser.
    if (!in.isHeld(fire) && !chord) {
        ship.stopLaser();
        ship.lockOn();
    }
    if (in.isPressed(fire)) {
        ship.fireRays();
        ship.startLaser();
    }
    if (in.isReleased(fire)) ship.stopLaser();
    if (charge) ship.releaseCharge();
}

// Button 1 locks on (rays on its release), button 0 fires the laser.
void lockWithOneFireWithZero(InputStream& in, Player& ship) {
    if (in.isHeld(1)) {
        ship.stopLaser();
        ship.lockOn();
    } else if (in.isHeld(0)) {
        ship.startLaser();
    }
    if (in.isReleased(1)) ship.fireRays();
    if (in.isReleased(0)) ship.stopLaser();
}

void type0(InputStream& in, Player& ship, const vek::vector4& m) {
    // Holding button 2 aims with the stick while the ship stays put; otherwise the stick moves and
    // buttons 4 and 5 turn.
    if (in.isHeld(2)) {
        ship.turnToward(m);
    } else {
        moveBy(ship, m);
        turnByButtons(in, ship, 4, 5);
    }
    lockWithOneFireWithZero(in, ship);
    if (in.isPressed(3)) ship.releaseCharge();
}

// Types 1-6: the turn button turns toward the movement, staying or moving.
template <int TurnButton, bool AlwaysMove, int Lock, int Fire>
void turnAndLockFire(InputStream& in, Player& ship, const vek::vector4& m) {
    if (in.isHeld(TurnButton)) {
        ship.turnToward(m);
        if (AlwaysMove) moveBy(ship, m);
    } else {
        moveBy(ship, m);
    }
    lockFire(in, ship, Lock, Fire);
}

void type7(InputStream& in, Player& ship, const vek::vector4& m) {
    // Turning comes by default here; holding button 2 keeps the facing while the ship moves.
    if (!in.isHeld(2)) ship.turnToward(m);
    moveBy(ship, m);
    lockFire(in, ship, 1, 0);
}

void type8(InputStream& in, Player& ship, const vek::vector4& m) {
    countButtons(in, ship, 3);
    const bool chordA = ship.chord(0, 1);
    const bool chordB = ship.chord(1, 2);
    // The latch is handled here rather than by chordFires, because only the second chord releases
    // the charge.
    if (!in.isHeld(1) || !in.isHeld(2)) ship.chordLatch = false;
    moveBy(ship, m);
    // The count runs only while button 1 or 2 is held outside a chord, so turning starts on the
    // fifth such frame.
    if (chordA || chordB || (!in.isHeld(1) && !in.isHeld(2))) ship.turnHold = 0;
    else if (++ship.turnHold > 4) turnByButtons(in, ship, 1, 2);
    if (chordA) {
        ship.stopLaser();
        ship.lockOn();
    } else if (in.isHeld(0)) {
        ship.startLaser();
    }
    if (in.isReleased(0) || in.isReleased(1)) ship.fireRays();
    if (in.isReleased(0)) ship.stopLaser();
    if (chordB && !ship.chordLatch) {
        ship.releaseCharge();
        ship.chordLatch = true;
    }
}

// Fixes the extra arguments at compile time, so that the handler fits the table's signature.
template <int Fire, int Turn, bool MoveWhileTurning>
void twoButtonType(InputStream& in, Player& ship, const vek::vector4& m) {
    twoButton(in, ship, m, Fire, Turn, MoveWhileTurning);
}

void type13(InputStream& in, Player& ship, const vek::vector4& m) {
    // The ship faces away from its movement.
    ship.faceToward(vek::vector4(-m.x, -m.y, -m.z, 0));
    moveBy(ship, m);
    lockWithOneFireWithZero(in, ship);
    if (in.isHeld(0) && in.isPressed(1)) ship.releaseCharge();
}

} // namespace

// The position is the input type itself, so entries must keep their order, and the upper bound in
// controlTypeIndex must match the last one.
const ControlType controlTypes[14] = {
    type0,
    turnAndLockFire<2, false, 1, 0>,
    turnAndLockFire<2, true, 1, 0>,
    turnAndLockFire<0, false, 2, 1>,
    turnAndLockFire<0, true, 2, 1>,
    turnAndLockFire<0, false, 1, 2>,
    turnAndLockFire<0, true, 1, 2>,
    type7,
    type8,
    twoButtonType<0, 1, false>,
    twoButtonType<0, 1, true>,
    twoButtonType<1, 0, false>,
    twoButtonType<1, 0, true>,
    type13,
};

int controlTypeIndex(int32_t inputType, bool replay) {
    // A replay uses type 0 whatever the operator has set, as does a value out of range such as 14.
    if (replay || inputType < 0 || inputType > 13) return 0;
    return inputType;
}

void applyControlType(InputControler& c, Player& ship, const vek::vector4& move) {
    InputStream* in = c.getStream();
    if (!in) return;
    const OperatorSettings* s = GetOperatorSettings();
    IGame* g = getGame();
    // Without settings type 0 applies, and without a game it counts as no replay.
    controlTypes[controlTypeIndex(s ? s->inputType : 0, g && g->isReplay())](*in, ship, move);
}

void InputControler::onUpdate(UpdateMessage*) {
    Player* ship = getObject();
    // While input is locked nothing runs, so the hold count and the latch keep their values.
    if (!ship || !stream_ || ship->isInputLocked()) return;
    const float s = ship->getMoveStep();
    vek::vector4 m(0, 0, 0, 1);
    // Opposite directions cancel out. Each axis gets the full step, so a diagonal is longer: a
    // step of 5 gives (5, 5), a length of about 7.07.
    if (stream_->isRight()) m.x += s;
    if (stream_->isLeft()) m.x -= s;
    if (stream_->isUp()) m.y += s;
    if (stream_->isDown()) m.y -= s;
    applyControlType(*this, *ship, m);
}

} // namespace strivalon
