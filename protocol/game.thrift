// The game protocol shared with the game server: message identifiers, login
// channel codes, the header, the enumerations and every message record. Bodies
// travel in the Apache Thrift binary protocol; C++ records are generated from
// this file by gen_records.py at build time.
//
// Identifier constants are i32 (ClientMessageIdConstants), channel codes are
// strings (ChannelCodeConstants). A field annotated vorn.secret never shows in
// a record's text form.

namespace cpp GameNetwork.Message

// ---- Message identifiers: each pairs with the record named after it
// (CS_TROOP_NAME_MODIFY -> CSTroopNameModifyMsg). HEAD/TAIL name ranges.

const i32 CS_LOGIN = 100001
const i32 CS_CREATE_NEW_CHAR = 100002
const i32 CS_PING = 100003
const i32 CS_INIT_DATA = 100004
const i32 CS_TROOP_MARCH_START = 110000
const i32 CS_TROOP_WITHDRAW = 110005
const i32 CS_TROOP_TELEPORT = 110010
const i32 CS_TROOP_REORGANIZE = 110015
const i32 CS_TROOP_CONSCRIPT = 110020
const i32 CS_TROOP_BATTLE_REPORT = 110025
const i32 CS_TROOP_SPEED_UP = 110030
const i32 CS_TROOP_NAME_MODIFY = 110031
const i32 CS_BUILD_CONSTRUCTION = 110100
const i32 CS_UPGRADE_CONSTRUCTION = 110105
const i32 CS_CONSTRUCTION_IMD = 110110
const i32 CS_ABANDON_GRID = 110200
const i32 CS_UNIT_CONSCRIPT = 110300
const i32 CS_UNIT_CONSCRIPT_IMD = 110305
const i32 CS_UNIT_UNLOCK = 110310
const i32 CS_MAIL_DATA_LIST = 110400
const i32 CS_GRID_DATA = 190002
const i32 CS_TROOP_DATA = 190004
const i32 CS_HERO_DATA = 190006
const i32 CS_UNIT_DATA = 190008
const i32 CS_MAIL_DATA = 190010
const i32 SC_LOGIN = 200001
const i32 SC_NOTICE_CREATE_NEW_CHAR = 200002
const i32 SC_CREATE_NEW_CHAR = 200003
const i32 SC_SYSTEM_INFO = 200004
const i32 SC_CHARACTER_INFO = 200005
const i32 SC_PING = 200006
const i32 SC_SERVER_INFO = 200007
const i32 SC_ENTER_GAME = 200008
const i32 SC_ALLIANCE_HEADCOUNT = 200009
const i32 SC_TROOP_BATTLE_REPORT = 201000
const i32 SC_TROOP_OCCUPY_RELIC = 201001
const i32 SC_TROOP_BATTLE_RELIC = 201002
const i32 SC_DATA_UPDATE_HEAD = 210000
const i32 SC_DATA_UPDATE_TAIL = 214999
const i32 SC_DATA_BATCH_UPDATE_HEAD = 215000
const i32 SC_GRID_BATCH_DATA = 215002
const i32 SC_TROOP_BATCH_DATA = 215004
const i32 SC_HERO_BATCH_DATA = 215006
const i32 SC_UNIT_BATCH_DATA = 215008
const i32 SC_MAIL_BATCH_DATA = 215010
const i32 SC_DATA_BATCH_UPDATE_TAIL = 219999
const i32 SC_DATA_DELETE_HEAD = 220000
const i32 SC_GRID_DATA_DEL = 220002
const i32 SC_TROOP_DATA_DEL = 220004
const i32 SC_HERO_DATA_DEL = 220006
const i32 SC_UNIT_DATA_DEL = 220008
const i32 SC_MAIL_DATA_DEL = 220010
const i32 SC_DATA_DELETE_TAIL = 229999

// ---- Login channel codes, carried in CSLoginMsg.channelCode.

const string LOCAL_USER_PWD = "000"
const string QUICK_LOGIN = "001"

// ---- Enumerations (i32 on the wire).

enum GridState { NORMAL = 0, BUILDING = 1, UPGRADING = 2, ABANDONING = 3 }
enum HeroState { NORMAL = 0, WOUNDED = 1, CONSCRIPT = 2 }
enum MailState { NEW = 0, READ = 1 }
enum OSType { Ios = 1, Android = 2, Windows = 3 }
enum Terminal { PC = 1, MOBIE = 2, WEB = 3 }
enum TroopHeroAttrType { CDSKILL_ONE = 0, CDSKILL_TWO = 1, CDSKILL_THREE = 2 }
enum TroopState { MARCHING = 0, WAITING = 1, ATTACKING = 2, RETURNING = 3, DEFENCING = 4 }
enum TroopType { ATTACK = 0, DEFENCE = 1, TRANSFER = 2, TOWN_BACK = 3, NORMAL = 4 }
enum TroopUnitAttrType { UNIT_COUNT = 0, STUN_BOUT = 1 }
enum UnitState { NORMAL = 0, CONSCRIPT = 1 }

// Grid kinds of the world map; records carry them in plain i32 fields.
enum GridType {
  SPACE = 1, MTNPASS = 4, PLAYER_BORNPOINT = 1000, SURROUNDING_BP = 1001, CHAR_OWN_WILD = 1100,
  FORT_LV1 = 1201, FORT_LV2 = 1202, FORT_LV3 = 1203,
  FARM_LV1 = 5001, FARM_LV2 = 5002, FARM_LV3 = 5003, FARM_LV4 = 5004, FARM_LV5 = 5005,
  FARM_LV6 = 5006, FARM_LV7 = 5007, FARM_LV8 = 5008, FARM_LV9 = 5009,
  QUARRY_LV1 = 6001, QUARRY_LV2 = 6002, QUARRY_LV3 = 6003, QUARRY_LV4 = 6004, QUARRY_LV5 = 6005,
  QUARRY_LV6 = 6006, QUARRY_LV7 = 6007, QUARRY_LV8 = 6008, QUARRY_LV9 = 6009,
  SAWMILL_LV1 = 7001, SAWMILL_LV2 = 7002, SAWMILL_LV3 = 7003, SAWMILL_LV4 = 7004, SAWMILL_LV5 = 7005,
  SAWMILL_LV6 = 7006, SAWMILL_LV7 = 7007, SAWMILL_LV8 = 7008, SAWMILL_LV9 = 7009,
  MINE_LV1 = 8001, MINE_LV2 = 8002, MINE_LV3 = 8003, MINE_LV4 = 8004, MINE_LV5 = 8005,
  MINE_LV6 = 8006, MINE_LV7 = 8007, MINE_LV8 = 8008, MINE_LV9 = 8009
}

// ---- The header.

struct Header {
  1: optional i32 orderId
  2: optional string sk
}

// ---- Client to server, in identifier order, each preceded by the structs it
// embeds (the C++ generator of libthrift needs them declared first).

struct UserPasswordLogin {
  1: optional string username
  2: optional string password (vorn.secret = "true")
}

struct QuickLogin {
  1: optional string deviceId
}

struct CSLoginMsg {
  1: optional string channelCode
  5: required Terminal terminal
  6: required OSType osType
  7: required string osVersion
  8: required string deviceModel
  9: optional string deviceId
  10: optional i32 gsId
  11: optional string clientVersion
  20: optional UserPasswordLogin userpasswordLogin
  21: optional QuickLogin quickLogin
}

struct CSCreateNewCharMsg {
  1: optional string charName
  2: optional string headIcon
  3: optional i64 allianceId
}

struct CSPingMsg {
}

struct CSInitDataMsg {
}

struct CSTroopMarchStartMsg {
  10: optional i32 endLocationX
  20: optional i32 endLocationY
  30: optional TroopType troopType
  40: optional i64 troopId
}

struct CSTroopWithdrawMsg {
  10: optional i64 troopId
}

struct CSTroopTeleportMsg {
  10: optional i64 troopId
}

struct TroopUnit {
  10: required i32 unitId
  11: required i32 unitCount
}

struct CSTroopReorganizeMsg {
  10: optional i64 troopId
  20: optional list<i64> heroIdList
  30: optional list<TroopUnit> troopUnitList
  40: optional i32 formId
}

struct CSTroopConscriptMsg {
  10: optional i64 troopId
  20: optional map<i64, i32> conscriptMap
}

struct CSTroopBattleReportMsg {
}

struct CSTroopSpeedUpMsg {
  10: optional i64 troopId
}

struct CSTroopNameModifyMsg {
  10: optional i64 troopId
  20: optional string troopName
}

struct CSBuildConstructionMsg {
  10: optional i32 constructionType
  20: optional i32 x
  30: optional i32 y
  40: optional string constructionName
}

struct CSUpgradeConstructionMsg {
  10: optional i32 x
  20: optional i32 y
}

struct CSConstructionImdMsg {
  10: optional i32 x
  20: optional i32 y
}

struct CSAbandonGridMsg {
  10: optional i32 x
  20: optional i32 y
  30: optional bool immediately
}

struct CSUnitConscriptMsg {
  10: optional map<i64, i32> conscriptMap
  20: optional bool immediately
}

struct CSUnitConscriptImdMsg {
  10: optional i64 unitId
}

struct CSUnitUnlockMsg {
  10: optional i64 unitId
  20: optional bool isUnlock
}

struct CSMailDataListMsg {
}

struct CSGridDataMsg {
  10: optional i32 x
  20: optional i32 y
}

struct CSTroopDataMsg {
  10: required i64 troopId
}

struct CSHeroDataMsg {
  10: optional i32 heroId
}

struct CSUnitDataMsg {
}

struct CSMailDataMsg {
  10: required i64 mailId
}

struct CSRegisterMsg {
  1: optional string username
}

struct CSBenefitDataMsg {
  10: required string benefitId
}

// ---- Server to client, in identifier order, each preceded by the structs it embeds.

struct TipLevel {
  1: optional i8 level
  2: optional i8 second
}

struct SystemInfo {
  1: optional i32 messageId
  2: optional list<string> argv
  3: optional TipLevel tipLevel
}

struct SCLoginMsg {
  1: optional SystemInfo failSystemInfo
  2: optional string passportId
}

struct SCNoticeCreateNewCharMsg {
}

struct SCCreateNewCharMsg {
  1: optional SystemInfo failSystemInfo
}

struct SCSystemInfoMsg {
  1: required SystemInfo systemInfo
}

struct SCCharacterInfoMsg {
  30: optional i32 charId
  40: optional string name
  42: optional string headIcon
  60: optional i32 level
  70: optional i32 exp
  80: optional i32 gold
  90: optional i32 ib
  100: optional i32 freeIb
  110: optional i32 bornpointX
  120: optional i32 bornpointY
  130: optional i64 allianceId
}

struct SCPingMsg {
}

struct SCServerInfoMsg {
  10: optional i64 currentServerTime
  20: optional list<bool> switchList
}

struct SCEnterGameMsg {
}

struct SCAllianceHeadcountMsg {
  10: required i64 maxHeadcount
  20: required i64 a1Headcount
  30: required i64 a2Headcount
}

struct SCTroopBattleReportMsg {
  10: optional i32 result
  20: optional i64 attackerId
  30: optional i64 defenderId
  40: optional list<string> battleReportList
}

struct SCTroopOccupyRelicMsg {
  10: optional i64 aid
}

struct SCTroopBattleRelicMsg {
  10: optional i32 aliveNpcNum
  20: optional i32 totalNpcNum
}

struct TroopKey {
  10: required i64 charId
  11: required i64 aId
  12: required i64 troopId
  20: required TroopType troopType
}

struct SCGridData {
  10: required i32 x
  20: required i32 y
  30: optional i64 charId
  40: optional string charName
  50: optional i64 allianceId
  60: optional i32 type
  70: optional list<TroopKey> troopKeyList
  80: optional GridState state
  90: optional i64 stateStartTime
  100: optional i64 stateEndTime
  110: optional string constructionName
  120: optional i32 cityDefense
  130: optional i64 peaceEndTime
}

struct SCGridBatchDataMsg {
  10: optional list<SCGridData> gridList
}

struct SCTroopData {
  10: required i64 charId
  11: required i64 troopId
  15: optional TroopState state
  16: optional TroopType type
  21: optional i64 ownerAllianceId
  22: optional i64 targetCharId
  23: optional i64 targetAllianceId
  30: optional i32 startLocationX
  31: optional i32 startLocationY
  32: optional i32 endLocationX
  33: optional i32 endLocationY
  40: optional i64 startTime
  41: optional i64 endTime
  50: optional i32 formationId
  51: optional list<i64> heroIdList
  52: optional i32 stationX
  53: optional i32 stationY
  54: optional list<TroopUnit> troopUnitList
  55: optional i32 speedUpTimes
  56: optional string troopName
}

struct SCTroopBatchDataMsg {
  10: optional list<SCTroopData> troopList
}

struct SCHeroData {
  10: required i64 charId
  20: required i64 heroId
  30: optional i32 configId
  40: optional i32 level
  50: optional i32 unitType
  60: optional i32 unitCount
  70: optional HeroState state
  80: optional i64 stateStartTime
  90: optional i64 stateEndTime
  100: optional i32 energy
  110: optional bool evolved
  120: optional i64 troopId
}

struct SCHeroBatchDataMsg {
  10: optional list<SCHeroData> heroList
}

struct SCUnitData {
  10: required i64 charId
  20: required i64 unitId
  30: optional i32 unitCount
  40: optional UnitState state
  50: optional i64 stateStartTime
  60: optional i64 stateEndTime
  70: optional bool isUnlock
}

struct SCUnitBatchDataMsg {
  10: optional list<SCUnitData> unitList
}

struct MailGridInfo {
  10: required i32 x
  20: required i32 y
  30: required i64 charId
  40: optional string charName
  50: required i64 aId
  60: required i32 type
}

struct MailTroopInfo {
  20: required i64 charId
  30: required string charName
  40: required i64 aId
  50: required i32 formId
  60: required i32 totalUnitCount
}

struct SCMailData {
  10: required i64 charId
  20: required i64 mailId
  30: optional i32 result
  40: optional MailGridInfo gridInfo
  50: optional MailTroopInfo attackTroop
  60: optional MailTroopInfo defendTroop
  70: optional i64 createTime
}

struct SCMailBatchDataMsg {
  10: optional list<SCMailData> mailList
}

struct SCGridDataDelMsg {
  10: optional i32 x
  20: optional i32 y
}

struct SCTroopDataDelMsg {
  10: required i64 charId
  11: required i64 troopId
}

struct SCHeroDataDelMsg {
  10: required i64 charId
  20: required i64 heroId
}

struct SCUnitDataDelMsg {
  10: required i64 charId
  20: required i64 unitId
}

struct SCMailDataDelMsg {
  10: required i64 charId
  20: required i64 mailId
}

struct SCBenefitData {
  10: required i64 charId
  20: required string benefitId
  30: required double benefitValue
}

struct SCBenefitBatchDataMsg {
  10: optional list<SCBenefitData> benefitDataList
}

struct SCSCBenefitDataDelMsg {
  10: required i64 charId
  20: required string benefitId
}

struct MailInfo {
  10: optional i64 id
  20: optional i32 senderCharId
  30: optional string senderCharName
  40: optional i32 createTime
  50: optional string title
  60: optional string content
  70: optional MailState state
}

