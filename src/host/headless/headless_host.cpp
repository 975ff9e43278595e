// placeholder
namespace velmo::host {}
