// kavrin's lines and launch options, its scene as its projection puts it, and
// a picture checked against it.
#include "kavrin_scene.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

// Works out where the scene's triangle and square fall in a 640x480 window and holds a picture
// against that, pixel by pixel. Vertices pass through a 45-degree perspective projection into
// window coordinates, and each pixel's centre is then tested against the resulting polygons. The
// projection divides by -z, so z must be negative: (-1.5, 1, -6) lands near (175.1, 336.6), y up.
// The rest builds and filters the lines expected on kavrin's output and sets its launch options.
point project(double x, double y, double z)
{
    const double pi = std::acos(-1.0);
    const double f = 1.0 / std::tan(45.0 / 2.0 * pi / 180.0);
    const double aspect = 640.0 / 480.0;
    const double ndc_x = f / aspect * x / -z;
    const double ndc_y = f * y / -z;
    return {(ndc_x + 1.0) * 640.0 / 2.0, (ndc_y + 1.0) * 480.0 / 2.0};
}

std::vector<polygon> model_scene()
{
    // Corners go clockwise as seen with y up, the order inside() relies on; reversed, its interior
    // points would fail the test.
    return {
        {project(-1.5, 1, -6), project(-0.5, -1, -6), project(-2.5, -1, -6)},
        {project(0.5, 1, -6), project(2.5, 1, -6), project(2.5, -1, -6), project(0.5, -1, -6)},
    };
}

static bool inside(const polygon &p, point q)
{
    // Convex and clockwise: inside is to the right of every edge.
    for (size_t i = 0; i < p.size(); ++i) {
        const point a = p[i], b = p[(i + 1) % p.size()];
        // A positive cross product puts q left of the edge; zero, on the edge itself, still counts
        // as inside.
        if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) > 0)
            return false;
    }
    return true;
}

static double distance_to_edge(const polygon &p, point q)
{
    double best = 1e9;
    for (size_t i = 0; i < p.size(); ++i) {
        const point a = p[i], b = p[(i + 1) % p.size()];
        const double dx = b.x - a.x, dy = b.y - a.y;
        double t = ((q.x - a.x) * dx + (q.y - a.y) * dy) / (dx * dx + dy * dy);
        // Clamping keeps the nearest point on the edge itself, so past an end the distance is to
        // the corner. Repeated neighbouring vertices would make the division above 0/0.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy)));
    }
    return best;
}

model_pixel model_at(int x, int row)
{
    static const std::vector<polygon> scene = model_scene();
    // Rows count down from the top but the model's y goes up: row 0 has its centre at y 479.5, row
    // 479 at 0.5.
    const point centre{x + 0.5, 480 - row - 0.5};
    model_pixel m{false, false};
    for (const polygon &p : scene) {
        m.lit = m.lit || inside(p, centre);
        m.near_edge = m.near_edge || distance_to_edge(p, centre) <= 1.0;
    }
    return m;
}

scene_check check_against_model(const image &img, size_t max_faults)
{
    scene_check check;
    const auto fault = [&](int x, int row, const std::string &what) {
        // Only the list of faults is capped; the caller goes on counting lit pixels.
        if (check.faults.size() >= max_faults)
            return;
        std::ostringstream text;
        text << "pixel (" << x << "," << row << ") " << what;
        check.faults.push_back(text.str());
    };
    if (img.width != 640 || img.height != 480) {
        fault(0, 0, "cannot be checked: the picture is " + std::to_string(img.width) + "x" +
                        std::to_string(img.height) + ", not 640x480");
        return check;
    }
    for (int row = 0; row < img.height; ++row)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t pixel = img.at(x, row);
            if (pixel != 0x000000 && pixel != 0xffffff) {
                std::ostringstream colour;
                colour << "is " << std::hex << pixel << ", neither black nor white";
                fault(x, row, colour.str());
                // A pixel of another colour is one fault, neither counted as lit nor compared with
                // the model.
                continue;
            }
            const bool is_lit = pixel == 0xffffff;
            check.lit += is_lit;
            const model_pixel m = model_at(x, row);
            if (is_lit != m.lit && !m.near_edge)
                fault(x, row,
                      std::string("is ") + (is_lit ? "white" : "black") +
                          " but the model says otherwise");
        }
    return check;
}

const std::string escape_line = "Escape pulsado... saliendo";
const std::string held_line = "Tecla 1 sigue pulsada";

std::string down_line(unsigned long code) { return "Evento KEY DOWN. Tecla=" + std::to_string(code); }
std::string up_line(unsigned long code) { return "Evento KEY UP. Tecla=" + std::to_string(code); }

std::string motion_line(int x, int y)
{
    return "Evento MOUSE MOVE. Coords (" + std::to_string(x) + "," + std::to_string(y) + ")";
}

const std::vector<spot> pointer_targets = {{0, 0},   {639, 0},   {639, 479},
                                           {0, 479}, {123, 345}, {320, 240}};

// Searching back from position 0 can match only at the start of the line.
bool is_motion(const std::string &line) { return line.rfind("Evento MOUSE MOVE.", 0) == 0; }

std::vector<std::string> without_motion(const std::vector<std::string> &lines)
{
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [](const std::string &l) { return !is_motion(l); });
    return out;
}

launch_options kavrin_options()
{
    launch_options options;
    options.env = {{"LP_NUM_THREADS", "1"}};
    options.unset_env = {"SDL_VIDEODRIVER"};
    return options;
}
