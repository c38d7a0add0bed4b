#pragma once
// The simulated unit's PRI print listings: "prnc" (condensed, one line per
// captured frame, starting with the frame number) and "prne" (expanded, a
// block per frame starting "FRAME: nnnnn"). Both are paced by the host one
// line a piece (or as many as a chunk holds), paged (a page, then a wait for
// a lone LF; an LF that came while the page was still going counts for it),
// ended by the prompt, and stopped by ESC.
//
// Fault knobs: silence mid-listing (for good, or for a while and then the
// listing goes on), lines that still come after an ESC, chunks that end
// between a CR and its LF, the words refused, a last line that ends in "?".

#include "sim/SimUnit.h"

#include <QByteArray>
#include <QSet>
#include <memory>

namespace kvsim {

struct SimPrintModel {
    int frames = -1;            // frames listed; -1: the PRI capture's frames held (or 0)
    int pageLines = 0;          // lines of a page before the wait for a lone LF (0: no pages)
    int stallAfterLines = -1;   // quiet after this many lines, without the prompt
    int stallMs = -1;           // ...for this long, then the listing goes on (-1: for good)
    int linesAfterEscape = 0;   // lines an ESC still lets out ahead of the prompt
    bool splitCrLf = false;     // every piece ends between a CR and its LF
    bool fullPieces = false;    // a piece is as many lines as the stream's chunk holds (the line's full speed)
    QSet<QByteArray> refuse;    // words answered word + "?"
    QByteArray lastLineTail;    // added to the listing's last line (a frame's text the unit wrote with "?")

    // What happened to the last listing.
    int listingsStarted = 0;
    int linesSent = 0;
    int pagesWaited = 0;
    int lineFeeds = 0;
    bool ended = false;         // the prompt went out

    // The lines of frame index (0-based): one condensed line, or the
    // expanded block's lines.
    static QByteArray condensedLine(int index);
    static QList<QByteArray> expandedBlock(int index);
};

void installPrintCommands(SimChain& chain, int index);
// The print model of a unit (nullptr when none installed); use it under the
// host's lock.
SimPrintModel* unitPrint(SimUnit& unit);

} // namespace kvsim
