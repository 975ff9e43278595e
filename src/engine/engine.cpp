// placeholder
namespace velmo::engine {}
