#include "install/change_record.h"

#include <algorithm>

#include "base/crc32.h"
#include "datafiles/line_file.h"
#include "datafiles/text_edit.h"
#include "install/ledger_removal.h"

namespace mv {

// A name written twice by one installation is one piece: the original is the first one's, what
// stands is the last.
void InstallationPieces::add(LedgerPiece piece) {
    if (piece.kind == PieceKind::folder) {
        pieces_.push_back(std::move(piece));
        return;
    }
    for (auto& p : pieces_)
        if (same_place(p, piece)) {
            p.written = piece.written;
            return;
        }
    const bool replaced_none = piece.replaced == ContentDigest{} && piece.original.kind == PieceOriginal::Kind::absent;
    piece.from = owners_ ? owners_->owner_of(piece, replaced_none ? std::nullopt
                                                                  : std::optional<ContentDigest>(piece.replaced))
                         : 0;
    pieces_.push_back(std::move(piece));
}

Status InstallationPieces::record(const ChangeRecord& r, int index) {
    const ChangeKindInfo& info = change_kind_info(r.kind);
    if (!info.piece) return {};
    if (r.kind == ChangeKind::text_edited) return edit_pieces(r, index);
    LedgerPiece piece;
    piece.kind = *info.piece;
    piece.where = r.where;
    if (info.original == PieceOriginal::Kind::own) piece.original = {PieceOriginal::Kind::own, *info.section, index, 0, {}};
    switch (*info.piece) {
        case PieceKind::entry: {
            // A part the vehicle has no slot for was not put in: the game holds nothing of it.
            if (!r.placed) return {};
            piece.what = entry_name_text(r.name);
            if (r.kind == ChangeKind::entry_replaced) {
                auto before = entry_digest(*r.archive, piece.what);
                if (!before) return before.error();
                piece.replaced = *before;
            }
            // What the entry holds once the batch is written comes in when the archive is closed.
            add(std::move(piece));
            return {};
        }
        case PieceKind::file: {
            if (r.kind == ChangeKind::file_replaced) {
                auto before = file_digest(fs_, r.target);
                if (!before) return before.error();
                if (*before) piece.replaced = **before;
            }
            auto written = digest_of(data_in(installer_, r.data), "the installer");
            if (!written) return written.error();
            piece.written = *written;
            add(std::move(piece));
            return {};
        }
        case PieceKind::line:
            // A line the program cannot compose for the vehicle is none the ledger can find again.
            if (r.line.empty()) return {};
            piece.where = ledger_line_where(r.data_file);
            piece.what = r.name;
            if (r.kind == ChangeKind::line_replaced) piece.replaced = digest_of(r.former);
            piece.written = digest_of(r.line);
            add(std::move(piece));
            return {};
        case PieceKind::folder:
            add(std::move(piece));
            return {};
        case PieceKind::edit:
            break;
    }
    return {};
}

// Each rule that wrote a line is a piece of its own; its original is the rule's record in the
// uninstaller when the rule replaced a line.
Status InstallationPieces::edit_pieces(const ChangeRecord& r, int index) {
    const TextEditRecord& reversed = *r.reversed;
    // The file as the record left it, read once, when a rule needs it.
    std::optional<Lines> now;
    for (std::size_t j = 0; j < reversed.rules.size(); ++j) {
        const auto& rule = reversed.rules[j];
        const std::string line = until_nul(rule.pattern);
        if (line.empty()) continue;
        // A replace whose line already read as it wanted, or that found none, changed nothing; the
        // first still wants its line there (an earlier installation may have written the same
        // one), the second wrote nothing.
        if (rule.action == ActionCode::replace && until_nul(rule.new_text) == line) {
            if (!now) {
                auto lines = read_text_file(fs_, text_edit_path(game_, reversed));
                if (!lines) return lines.error();
                now = std::move(*lines);
            }
            if (std::find(now->begin(), now->end(), line) == now->end()) continue;
        }
        LedgerPiece piece;
        piece.kind = PieceKind::edit;
        piece.where = r.where;
        piece.what = line;
        piece.written = digest_of(line);
        if (rule.action == ActionCode::replace) {
            piece.replaced = digest_of(until_nul(rule.new_text));
            piece.original = {PieceOriginal::Kind::own, CountField::text_edit, index, static_cast<int>(j), {}};
        }
        add(std::move(piece));
    }
    return {};
}

ByteSource InstallationPieces::entry_data(const ChangeRecord& r) {
    auto d = std::make_shared<EntryDigest>();
    d->piece.kind = PieceKind::entry;
    d->piece.where = r.where;
    d->piece.what = entry_name_text(r.name);
    d->data = r.data;
    entry_digests_.push_back(d);
    File& exe = installer_;
    return ByteSource::pulled(r.data.size, [d, &exe](std::uint64_t at, std::uint8_t* out, std::size_t n) -> Result<std::size_t> {
        auto got = exe.read_at(d->data.offset + at, out, n);
        if (!got) return got;
        if (at == d->next) {
            d->crc = crc32_update(d->crc, out, *got);
            d->next += *got;
        } else if (at > d->next) {
            d->in_order = false;
        }
        return got;
    });
}

// Once the archives are closed every held put has been carried out: the pieces get what they
// wrote. The data and zeros to its sector's end; read again only when the copy took it in another
// order than from the start to the end.
Status InstallationPieces::finish() {
    for (const auto& d : entry_digests_) {
        ContentDigest written{d->crc, d->next};
        if (!d->in_order || d->next != d->data.size) {
            auto again = digest_of(ByteSource::of(installer_, d->data.offset, d->data.size), "the installer");
            if (!again) return again.error();
            written = *again;
        }
        for (auto& p : pieces_)
            if (same_place(p, d->piece)) p.written = padded_digest(written);
    }
    entry_digests_.clear();
    return {};
}

}  // namespace mv
