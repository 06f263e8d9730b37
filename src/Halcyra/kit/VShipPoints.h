// The tables of ship points: where guns, engines, flares, beams, turrets, hull
// points and debris pieces sit on the enemy models, and the points and sizes of
// the player's gear. The content generator writes them next to the models;
// the build puts both into the game data as "Velox\Objects\model_points.txt"
// and "Velox\Objects\gear_points.txt".
//
// Model table, one point a line (blank lines and text after "#" are ignored):
//   MODEL KIND X Y Z SIDE
//   KIND  muzzle | nozzle | flare | beam | turret | hull | offset
//   SIDE  -1, 0 or 1 (turrets only; 0 for the other kinds)
// Points of one model and kind keep their order in the file: the code numbers
// them (muzzle 0, 1, ...). Coordinates are model space before the model's scale;
// the reader takes them as they are, whatever the axes of the models.
// Gear table, one record a line, text after "#" ignored:
//   NAME X Y Z     a point
//   NAME VALUE     a size
//
// A missing file, a line with the wrong number of fields, a field that is not
// a finite number, a SIDE out of range or a gear name given twice fails the
// load with a trace (status < 0) and leaves the tables empty. A KIND the reader
// does not know is traced and skipped (a newer generator may add kinds).
//
// One process-wide instance, g_ship_points, loaded once when the game starts;
// lookups of a model or name that is not listed give an empty list / false.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VNameMap.h"
#include "Velox/core/VStatus.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

enum class VPointKind : std::uint8_t { Muzzle, Nozzle, Flare, Beam, Turret, Hull, Offset };
constexpr std::size_t VPOINT_KIND_COUNT = 7;

struct CVModelPoint {
    D3DXVECTOR3 at;
    int side = 0;
};

inline constexpr std::string_view kModelPointsPath = "Velox\\Objects\\model_points.txt";
inline constexpr std::string_view kGearPointsPath = "Velox\\Objects\\gear_points.txt";

class CVShipPoints {
public:
    // Reads both tables through the file layer (loose file, then archives).
    Status load(std::string_view model_path = kModelPointsPath,
                std::string_view gear_path = kGearPointsPath);
    // The same from bytes in memory; `source` names the text in traces.
    Status parse_models(const void* data, std::size_t size, std::string_view source);
    Status parse_gear(const void* data, std::size_t size, std::string_view source);
    void clear();

    std::span<const CVModelPoint> points(std::string_view model, VPointKind kind) const;
    std::span<const CVModelPoint> muzzles(std::string_view model) const {
        return points(model, VPointKind::Muzzle);
    }
    std::span<const CVModelPoint> nozzles(std::string_view model) const {
        return points(model, VPointKind::Nozzle);
    }
    std::span<const CVModelPoint> flares(std::string_view model) const {
        return points(model, VPointKind::Flare);
    }
    std::span<const CVModelPoint> beams(std::string_view model) const {
        return points(model, VPointKind::Beam);
    }
    std::span<const CVModelPoint> turrets(std::string_view model) const {
        return points(model, VPointKind::Turret);
    }
    std::span<const CVModelPoint> hull(std::string_view model) const {
        return points(model, VPointKind::Hull);
    }
    std::span<const CVModelPoint> offsets(std::string_view model) const {
        return points(model, VPointKind::Offset);
    }
    std::size_t model_count() const { return models_.size(); }

    // A gear point ("gun.muzzle") or size ("player.scale"); false when the name
    // is not listed or is listed as the other form.
    bool gear_point(std::string_view name, D3DXVECTOR3& out) const;
    bool gear_value(std::string_view name, float& out) const;
    std::size_t gear_count() const { return gear_.size(); }

private:
    using ModelPoints = std::array<std::vector<CVModelPoint>, VPOINT_KIND_COUNT>;
    struct GearRecord {
        int count; // 1 (size) or 3 (point)
        float values[3];
    };
    CVNameMap<ModelPoints> models_;
    CVNameMap<GearRecord> gear_;
};

extern CVShipPoints g_ship_points;
