#pragma once

#include <string>
#include <utility>
#include <vector>

#include "protocol/GameMessages.h"

namespace VornBench {

// A server's batch of ten marching troops: a record with nested lists and
// strings, the size of a busy frame's update.
inline GameNetwork::Message::SCTroopBatchDataMsg MakeTroopBatch() {
    using namespace GameNetwork::Message;
    std::vector<SCTroopData> troops;
    for (int i = 0; i < 10; ++i) {
        SCTroopData troop(1000 + i, 77 + i);
        troop.SetState(TroopState::MARCHING);
        troop.SetType(TroopType::ATTACK);
        troop.SetStartLocationX(i);
        troop.SetStartLocationY(-i);
        troop.SetStartTime(1700000000000LL + i);
        troop.SetEndTime(1700000360000LL + i);
        troop.SetHeroIdList({11, 12, 13});
        troop.SetTroopUnitList({TroopUnit(1, 100), TroopUnit(2, 200), TroopUnit(3, 300)});
        troop.SetTroopName("Vanguard troop number " + std::to_string(i));
        troops.push_back(std::move(troop));
    }
    SCTroopBatchDataMsg batch;
    batch.SetTroopList(std::move(troops));
    return batch;
}

}  // namespace VornBench
