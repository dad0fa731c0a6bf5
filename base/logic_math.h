// Integer math of the game logic: table-driven roots, trigonometry, angles and map vectors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class SNpc;          // combat character (logic layer); only pointers are kept here
class SNavBaseShape; // navigation shape (engine); only pointers are taken here

// An angle in units of 1/65536 turn, growing from +x toward +y.
// A value type rather than a bare integer so scripts receive it as an object.
struct SLogicAngle {
    int32_t value = 0;

    SLogicAngle() = default;
    SLogicAngle(int32_t v) : value(v) {}
    operator int32_t() const { return value; }
};

// Three map coordinates; (-1, -1, -1) marks a missing position.
struct SLogicVectorBase {
    int32_t x;
    int32_t y;
    int32_t z;
};

// Map position or direction with the few operations the logic needs.
// Normalize and the Extend operations go through g_pMathUtility, which must be set.
class SLogicVector : public SLogicVectorBase {
public:
    SLogicVector() : SLogicVectorBase{0, 0, 0} {}
    SLogicVector(int32_t vx, int32_t vy, int32_t vz) : SLogicVectorBase{vx, vy, vz} {}
    SLogicVector(const SLogicVectorBase& v) : SLogicVectorBase(v) {}

    bool IsZero() const { return x == 0 && y == 0 && z == 0; }
    void Zero() { x = y = z = 0; }
    void Clear() { x = y = z = -1; }

    // Scales to length 65536; a zero vector stays as it is.
    void Normalize();
    // Moves dist units along dir (all three axes); a zero dir moves nothing.
    void Extend(const SLogicVectorBase& dir, int32_t dist);
    // Moves dist units in the x-y plane along the angle; z is kept.
    void ExtendByAngle(int32_t angle, int32_t dist);
};

// The integer math library. Build the tables once with Init; afterwards every query is
// read-only, so any thread may call it. Calling a query before Init is a caller error.
class SLogicMath {
public:
    SLogicMath() = default;
    ~SLogicMath() = default;
    SLogicMath(const SLogicMath&) = delete;
    SLogicMath& operator=(const SLogicMath&) = delete;

    // sqrtSize entries of square roots, turn angle units per full turn, factor = fixed-point 1.0.
    // False when factor is 0, turn is below 4 or a table cannot be allocated; the sizes stay
    // stored and no earlier table survives a failure.
    bool Init(uint32_t sqrtSize, uint32_t turn, uint32_t factor);
    void UnInit();
    bool IsReady() const { return m_pSqrt != nullptr; }

    // One table step plus one Newton step; 0 for x <= 0.
    int32_t Sqrt(int64_t x) const;

    int32_t AngleSin(int32_t angle) const;
    int32_t AngleCos(int32_t angle) const;
    int32_t AngeleTan(int32_t angle) const;
    int32_t AngleASin(int32_t v) const;
    int32_t AngleACos(int32_t v) const;
    int32_t AngleAtan(int32_t t) const;
    int32_t AngleAtan(int32_t dx, int32_t dy) const;

    // Direction angle of (x, y).
    int32_t RotByZAxis(int32_t x, int32_t y) const;
    int32_t RotByZAxis(const SLogicVectorBase& v) const { return RotByZAxis(v.x, v.y); }
    // Angle between two directions, 0 .. half a turn; 0 when either is zero.
    int32_t AngleBetweenLine(const SLogicVectorBase& u, const SLogicVectorBase& v) const;
    void RotVectorByZAxis(const SLogicVectorBase& v, int32_t angle, SLogicVectorBase& out) const;
    void TransDeltaLocalToWorld(int32_t x, int32_t y, int32_t angle, int32_t& outX, int32_t& outY) const;
    // Turns about x by angleX, then about y by angleY, then about z by angleZ.
    void TransDeltaLocalToWorld(int32_t x, int32_t y, int32_t z, int32_t angleZ, int32_t angleY, int32_t angleX,
                                int32_t& outX, int32_t& outY, int32_t& outZ) const;
    // out = projection of w onto v; (0, 0, 0) when v is zero.
    void ProjectVector(const SLogicVectorBase& v, const SLogicVectorBase& w, SLogicVectorBase& out) const;
    // in mirrored at the plane of normal; a zero normal returns in.
    SLogicVectorBase ReflectDir(const SLogicVectorBase& in, const SLogicVectorBase& normal) const;
    // End speed along z of an arc from from to to at the given horizontal speed and acceleration.
    int32_t CaluLastSpeed(const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t speed, int32_t accel) const;

    int32_t AngleDiff(int32_t a, int32_t b) const;
    int32_t ClampAngle(int32_t a) const;
    int32_t Clamp(int32_t v, int32_t lo, int32_t hi) const;
    int32_t Abs(int32_t v) const;

    int64_t DistanceSquare2D(const SLogicVectorBase& p, const SLogicVectorBase& q) const;
    int64_t DistanceSquare(const SLogicVectorBase& p, const SLogicVectorBase& q) const;
    int32_t Distance2D(const SLogicVectorBase& p, const SLogicVectorBase& q) const;
    int32_t Distance(const SLogicVectorBase& p, const SLogicVectorBase& q) const;
    int64_t DotProduct(const SLogicVectorBase& p, const SLogicVectorBase& q) const;
    int32_t Length2D(const SLogicVectorBase& v) const;
    int32_t Length(const SLogicVectorBase& v) const;

    uint32_t GetFactor() const { return m_Factor; }
    uint32_t GetTurn() const { return m_Turn; }
    uint32_t GetSqrtSize() const { return m_SqrtSize; }

    double Pow(double base, int exponent) const;
    double Pow(int base, double exponent) const;

    // Navigation shapes carry no logic-side test: always false.
    bool PointIntersetShape(const SLogicVectorBase& point, const SNavBaseShape* shape) const;
    bool ShapeIntersetShape(const SNavBaseShape* a, const SNavBaseShape* b) const;

private:
    int32_t TableIndex(int32_t angle) const;

    uint32_t m_SqrtSize = 0;
    uint32_t m_Turn = 0;
    uint32_t m_HalfTurn = 0;
    uint32_t m_Factor = 0;
    std::unique_ptr<int32_t[]> m_pSqrt;
    std::unique_ptr<int32_t[]> m_pSin;
    std::unique_ptr<int32_t[]> m_pCos;
    std::unique_ptr<int32_t[]> m_pTan;
    std::unique_ptr<int32_t[]> m_pASin;
    std::unique_ptr<int32_t[]> m_pACos;
    std::unique_ptr<int32_t[]> m_pATan;
};

// The one math object of the process; set once at client start-up, read by all game code.
extern SLogicMath* g_pMathUtility;

// Moves d units from b toward a along the shorter way (whole turn 65536).
int32_t SFixAngle(int32_t a, int32_t b, int32_t d);
// True when a lies on the right-hand half turn starting at b, ends included.
bool SIsDestDirRightSide(int32_t a, int32_t b);

// One fighter collected for placement: character, formation slot (-1 none), formation row.
struct SCombatRQueueElem {
    SNpc* m_pNpc = nullptr;
    int32_t m_MatrixPos = -1;
    int32_t m_Row = 0;
};

// Characters collected for one side of a turn fight before they are placed.
class SCombatArranger {
public:
    static constexpr int kMaxNpc = 13;

    SNpc* m_Npcs[kMaxNpc] = {};
    uint32_t m_Count = 0;
    std::vector<SCombatRQueueElem> m_Elems;
    int32_t m_RadiusSum = 0;
    int32_t m_RowDepth[3] = {};

    void Clear();
};
