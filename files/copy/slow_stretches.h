#pragma once

namespace tarnwick {

// Whether a run's copies are slow, judged by stretches of Stretch copies: where more than
// half of one stretch were slow, the run's are, and stay so to its end; a few slow ones
// among many are the machine busy with something else.
template <int Stretch> class SlowStretches {
public:
    void note(bool slow) {
        m_slowInStretch += slow ? 1 : 0;
        if (++m_inStretch < Stretch)
            return;
        m_slow = m_slow || m_slowInStretch * 2 > Stretch;
        m_inStretch = 0;
        m_slowInStretch = 0;
    }
    bool isSlow() const { return m_slow; }

private:
    int m_inStretch = 0;
    int m_slowInStretch = 0;
    bool m_slow = false;
};

} // namespace tarnwick
