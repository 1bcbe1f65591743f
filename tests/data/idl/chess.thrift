// A board game's own messages.
namespace lua Chess
include "game.thrift"

typedef i32 Square
const i32 CS_CHESS_MOVE = 500001
const i32 SC_CHESS_MOVED = 500002
const string OPENING = "e4"
const list<i32> CORNERS = [0, 7, 56, 63]

enum Piece { PAWN = 1, KNIGHT, BISHOP, ROOK, QUEEN, KING }

struct Move {
  1: required Square from
  2: required Square to
  3: optional Piece promotion = Piece.QUEEN
}

struct CSChessMoveMsg {
  1: required Move move
  2: optional game.Header header
  3: optional set<string> notes
  4: optional map<i32, Piece> captured
  5: optional double clock = 1.5
}

struct SCChessMovedMsg {
  1: optional list<Move> moves
  2: optional bool check = false
}
