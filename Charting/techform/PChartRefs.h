#pragma once

class PAidShape;
class PClientArea;
class PIdxDrawArea;
class PIndex;

// References into the panes that never dangle: each holds the place of its object
// (pane number, indicator position, tool position) and the object's identity, and
// resolves only while that place still holds the very same object. Panes, indicators
// and tools are replaced and reloaded by many commands (pane counts, indicator types,
// periods, contracts); whoever holds a reference across such a change gets null back
// instead of a freed object.

class PPaneRef {
public:
    PPaneRef() = default;
    // The reference of the pane at this number (empty when there is none).
    static PPaneRef At(const PClientArea& area, int pane);
    PIdxDrawArea* Resolve(const PClientArea* area) const;
    int Pane() const { return m_pane; }
    bool Empty() const { return m_identity == nullptr; }
    void Clear() { *this = PPaneRef(); }

private:
    int m_pane = -1;
    const PIdxDrawArea* m_identity = nullptr;
};

class PIndexRef {
public:
    PIndexRef() = default;
    static PIndexRef At(const PClientArea& area, int pane, int position);
    // Looks the indicator up in the panes (empty when it is in none of them).
    static PIndexRef Of(const PClientArea& area, const PIndex* index);
    PIndex* Resolve(const PClientArea* area) const;
    int Pane() const { return m_pane; }
    int Position() const { return m_position; }
    bool Empty() const { return m_identity == nullptr; }
    void Clear() { *this = PIndexRef(); }

private:
    int m_pane = -1;
    int m_position = -1;
    const PIndex* m_identity = nullptr;
};

class PToolRef {
public:
    PToolRef() = default;
    static PToolRef At(const PClientArea& area, const PIndexRef& owner, int tool);
    PAidShape* Resolve(const PClientArea* area) const;
    const PIndexRef& Owner() const { return m_owner; }
    int Position() const { return m_tool; }
    bool Empty() const { return m_identity == nullptr; }
    void Clear() { *this = PToolRef(); }

private:
    PIndexRef m_owner;
    int m_tool = -1;
    const PAidShape* m_identity = nullptr;
};
